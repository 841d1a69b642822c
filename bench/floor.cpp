// The floor for the benchmark: only the work that no extractor of these
// archives can leave out, so that zarvok's times have something to be
// measured against. Each sound entry becomes the same file zarvok writes (the
// project's rebuilt header, then the audio), made unnamed in its directory
// (O_TMPFILE) and linked under its name once whole, or where the name is
// taken (or the file system makes no unnamed files) written under a
// temporary name and renamed over it, as zarvok's are; stored audio goes by
// copy_file_range from the archive (or pread and write with --pread),
// deflated entries are inflated whole by libdeflate, every byte's CRC-32 is
// taken, and each file gets its entry's time (futimens), as zarvok's do.
// Nothing else: no name checks beyond refusing to leave the output, no
// progress, no per-entry lines. Not shipped; Linux only.
//
//   zarvok_floor [-j N] [-o DIR] [--pread] ARCHIVE
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "names/entry_name.h"
#include "platform/local_time.h"
#include "util/path.h"
#include "wave/sound_entry_header.h"
#include "wave/sound_file.h"
#include "zip/central_directory.h"
#include "zip/entry_time.h"
#include "zip/zip_format.h"

namespace {

using zarvok::ByteSpan;

struct Options {
  unsigned jobs = std::max(1U, std::thread::hardware_concurrency());
  std::string output = ".";
  bool use_pread = false;
  const char* archive = nullptr;
};

// One entry to write, as the central directory gives it.
struct Job {
  std::string output_name;    // relative to the output root
  std::size_t directory = 0;  // index into the opened directories
  std::uint64_t offset = 0;   // of the stored bytes in the archive
  std::uint64_t stored_size = 0;
  std::uint64_t size = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::optional<std::int64_t> modification_time;  // the file carries it, as zarvok's do
};

struct Archive {
  int fd = -1;
  ByteSpan bytes;
};

std::atomic<unsigned> failures{0};

void Fail(const std::string& what, int error) {
  std::fprintf(stderr, "zarvok_floor: %s: %s\n", what.c_str(), std::strerror(error));
  failures.fetch_add(1);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// The stored audio after the header: copied in the kernel, and read through
// the mapping for its CRC-32 only.
bool CopyStored(const Archive& archive, int out, std::uint64_t from, std::uint64_t length) {
  auto offset = static_cast<off_t>(from);
  while (length > 0) {
    const ssize_t done =
        copy_file_range(archive.fd, &offset, out, nullptr, static_cast<std::size_t>(length), 0);
    if (done <= 0) return false;
    length -= static_cast<std::uint64_t>(done);
  }
  return true;
}

// Lets go of the mapping's pages under `bytes`, so that the floor's peak
// memory is not the archive's size; they stay readable, a neighbour's too.
void ReleasePages(const Archive& archive, ByteSpan bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto first = static_cast<std::size_t>(bytes.data() - archive.bytes.data()) / page * page;
  const std::size_t end =
      static_cast<std::size_t>(bytes.data() - archive.bytes.data()) + bytes.size();
  // The mapping begins on a page, so offsets from its start round as addresses do.
  auto* base = const_cast<std::uint8_t*>(archive.bytes.data());
  if (first < end) madvise(base + first, end - first, MADV_DONTNEED);
}

// Hands out runs of jobs: up to 64 small ones of one directory (1 MiB at
// most) that stand together, or one large one alone. A worker is given the
// directory with the fewest workers in it, since threads making files in one
// directory mostly wait on its lock; that is scheduling, not work, so the
// floor does it as well as zarvok may.
class RunPicker {
 public:
  RunPicker(const std::vector<Job>& jobs, std::size_t directory_count)
      : jobs_(jobs), waiting_(directory_count), next_(directory_count), workers_(directory_count) {
    for (std::size_t i = 0; i < jobs.size(); ++i) waiting_[jobs[i].directory].push_back(i);
  }

  // Leaves the directory of the last run (none at first) and fills `run`;
  // false when nothing is left.
  bool Next(std::size_t* directory, std::vector<std::size_t>* run) {
    constexpr std::size_t kMostJobs = 64;
    constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 20;
    constexpr std::uint64_t kLargeJob = std::uint64_t{64} << 10;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (*directory != kNone) --workers_[*directory];
    *directory = kNone;
    for (std::size_t d = 0; d < waiting_.size(); ++d) {
      if (next_[d] == waiting_[d].size()) continue;
      if (*directory == kNone || workers_[d] < workers_[*directory]) *directory = d;
    }
    run->clear();
    if (*directory == kNone) return false;
    ++workers_[*directory];
    const std::vector<std::size_t>& waiting = waiting_[*directory];
    std::size_t& next = next_[*directory];
    std::uint64_t bytes = 0;
    while (next < waiting.size() && run->size() < kMostJobs && bytes < kMostBytes) {
      const Job& job = jobs_[waiting[next]];
      if (job.size >= kLargeJob && !run->empty()) break;
      run->push_back(waiting[next++]);
      bytes += job.size;
      if (job.size >= kLargeJob) break;
    }
    return true;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

 private:
  const std::vector<Job>& jobs_;
  std::mutex mutex_;
  std::vector<std::vector<std::size_t>> waiting_;  // job indexes per directory, in archive order
  std::vector<std::size_t> next_;                  // the first not yet handed out, per directory
  std::vector<unsigned> workers_;                  // per directory
};

// The per-thread state: a read buffer, an inflate buffer, the two inflaters.
class Worker {
 public:
  Worker(const Archive& archive, const std::vector<Job>& jobs, const std::vector<int>& directories,
         std::atomic<bool>* names_taken, bool use_pread)
      : archive_(archive),
        jobs_(jobs),
        directories_(directories),
        names_taken_(names_taken),
        use_pread_(use_pread) {
    decompressor_ = libdeflate_alloc_decompressor();
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    inflateInit2(&stream_, -MAX_WBITS);
    buffer_.resize(std::size_t{256} << 10);
  }
  ~Worker() {
    libdeflate_free_decompressor(decompressor_);
    inflateEnd(&stream_);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Run(RunPicker& picker) {
    std::size_t directory = RunPicker::kNone;
    std::vector<std::size_t> run;
    while (picker.Next(&directory, &run)) {
      for (const std::size_t i : run) Do(jobs_[i]);
    }
  }

 private:
  void Do(const Job& job) {
    const ByteSpan stored = archive_.bytes.subspan(job.offset, job.stored_size);
    if (job.method == zarvok::zip::kMethodDeflate) {
      Deflated(job, stored);
    } else {
      Stored(job, stored);
    }
  }

  // Inflating the first byte tells a sound from anything else; only a
  // sound is inflated whole.
  void Deflated(const Job& job, ByteSpan stored) {
    std::uint8_t first = 0;
    inflateReset(&stream_);
    stream_.next_in = const_cast<Bytef*>(stored.data());
    stream_.avail_in = static_cast<uInt>(std::min<std::uint64_t>(stored.size(), 1U << 20));
    stream_.next_out = &first;
    stream_.avail_out = 1;
    inflate(&stream_, Z_SYNC_FLUSH);
    if (stream_.avail_out != 0 || first != zarvok::kSoundMarker) {
      ReleasePages(archive_, stored);
      return;
    }
    // Grown, never shrunk: a resize up would fill it with zeros each time.
    if (inflated_.size() < job.size) inflated_.resize(job.size);
    if (libdeflate_deflate_decompress(decompressor_, stored.data(), stored.size(), inflated_.data(),
                                      job.size, nullptr) != LIBDEFLATE_SUCCESS) {
      Fail(job.output_name + ": damaged", EINVAL);
      return;
    }
    ReleasePages(archive_, stored);
    const ByteSpan data(inflated_.data(), job.size);
    if (libdeflate_crc32(0, data.data(), data.size()) != job.crc32) {
      Fail(job.output_name + ": CRC-32", EINVAL);
    }
    const zarvok::SoundLayout layout = zarvok::PlanSoundFile(data, data.size());
    if (layout.fault == zarvok::SoundFileFault::kShorterThanHeader) return;
    Write(job, layout, [&](int out) {
      return WriteAll(out, data.data() + zarvok::kSoundEntryHeaderSize,
                      static_cast<std::size_t>(layout.audio_length));
    });
  }

  void Stored(const Job& job, ByteSpan stored) {
    if (use_pread_) {
      StoredByPread(job, stored.size());
    } else if (zarvok::StartsWithSoundMarker(stored)) {
      StoredByCopy(job, stored);
    }
  }

  // Read into one buffer a piece at a time, the header from the first.
  void StoredByPread(const Job& job, std::uint64_t size) {
    const auto first = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer_.size()));
    if (pread(archive_.fd, buffer_.data(), first, static_cast<off_t>(job.offset)) !=
        static_cast<ssize_t>(first)) {
      Fail(job.output_name, errno);
      return;
    }
    if (!zarvok::StartsWithSoundMarker({buffer_.data(), first})) return;
    const zarvok::SoundLayout layout = zarvok::PlanSoundFile(
        {buffer_.data(), std::min(first, zarvok::kSoundEntryHeaderSize)}, size);
    if (layout.fault == zarvok::SoundFileFault::kShorterThanHeader) return;
    std::uint32_t crc = 0;
    const std::uint64_t audio_end = zarvok::kSoundEntryHeaderSize + layout.audio_length;
    Write(job, layout, [&](int out) {
      std::uint64_t at = 0;  // of the buffer's first byte, in the entry
      std::size_t have = first;
      while (true) {
        crc = libdeflate_crc32(crc, buffer_.data(), have);
        // The part of this piece that is audio.
        const std::uint64_t from = std::max<std::uint64_t>(at, zarvok::kSoundEntryHeaderSize);
        const std::uint64_t to = std::min<std::uint64_t>(at + have, audio_end);
        if (from < to &&
            !WriteAll(out, buffer_.data() + (from - at), static_cast<std::size_t>(to - from))) {
          return false;
        }
        at += have;
        if (at == size) return true;
        have = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, buffer_.size()));
        if (pread(archive_.fd, buffer_.data(), have, static_cast<off_t>(job.offset + at)) !=
            static_cast<ssize_t>(have)) {
          return false;
        }
      }
    });
    if (crc != job.crc32) Fail(job.output_name + ": CRC-32", EINVAL);
  }

  // Copied in the kernel; the mapping is read for the header and the CRC-32
  // only, and its pages are let go once read.
  void StoredByCopy(const Job& job, ByteSpan stored) {
    const zarvok::SoundLayout layout = zarvok::PlanSoundFile(
        stored.first(std::min(stored.size(), zarvok::kSoundEntryHeaderSize)), stored.size());
    if (layout.fault == zarvok::SoundFileFault::kShorterThanHeader) return;
#ifdef MADV_POPULATE_READ
    {
      const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
      const auto at = static_cast<std::size_t>(stored.data() - archive_.bytes.data());
      auto* base = const_cast<std::uint8_t*>(archive_.bytes.data());
      // One call brings the pages in, not one fault per page.
      madvise(base + at / page * page, at % page + stored.size(), MADV_POPULATE_READ);
    }
#endif
    const std::uint32_t crc = libdeflate_crc32(0, stored.data(), stored.size());
    ReleasePages(archive_, stored);
    if (crc != job.crc32) Fail(job.output_name + ": CRC-32", EINVAL);
    Write(job, layout, [&](int out) {
      return CopyStored(archive_, out, job.offset + zarvok::kSoundEntryHeaderSize,
                        layout.audio_length);
    });
  }

  // The safe write: a file with no name, linked under its name once whole;
  // else a temporary name beside the target, then a rename over it.
  template <typename Body>
  void Write(const Job& job, const zarvok::SoundLayout& layout, Body body) {
    const int directory = directories_[job.directory];
    const std::string name(zarvok::FileNamePart(job.output_name));
    // Built piece by piece: GCC 12 sees a false overlap in literal + string.
    std::string temporary(1, '.');
    temporary.append(name).append(".floor-tmp");
    // A directory where a name was found taken writes the rest named, as
    // zarvok's do: a tree written over costs no failed link per file.
    std::atomic<bool>& names_taken = names_taken_[job.directory];
    const bool unnamed = FoundLinking() != kNoLink && !names_taken.load(std::memory_order_relaxed);
    const int out = unnamed ? openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                            : openat(directory, temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
      Fail(job.output_name, errno);
      return;
    }
    bool ok = !layout.has_header || WriteAll(out, layout.header.data(), layout.header.size());
    ok = ok && body(out);
    if (ok && job.modification_time) {
      const timespec times[2] = {{*job.modification_time, 0}, {*job.modification_time, 0}};
      ok = futimens(out, times) == 0;
    }
    int error = ok ? 0 : errno;
    if (ok && unnamed) {
      if (Link(out, directory, name.c_str()) == 0) {
        if (close(out) != 0) Fail(job.output_name, errno);
        return;
      }
      // A name that is taken: replaced by a rename, as a named file is.
      if (errno == EEXIST) names_taken.store(true, std::memory_order_relaxed);
      error = errno == EEXIST && Link(out, directory, temporary.c_str()) == 0 ? 0 : errno;
      ok = error == 0;
    }
    ok = close(out) == 0 && ok;
    if (ok && renameat(directory, temporary.c_str(), directory, name.c_str()) == 0) return;
    Fail(job.output_name, error != 0 ? error : errno);
    unlinkat(directory, temporary.c_str(), 0);
  }

  // How an unnamed file is given a name, found once: by its descriptor, or
  // through /proc where the kernel keeps the first to privileged processes.
  enum Linking { kUnknown, kByDescriptor, kThroughProc, kNoLink };
  static std::atomic<int> linking;

  Linking FoundLinking() {
    int found = linking.load();
    if (found != kUnknown) return static_cast<Linking>(found);
    found = kNoLink;
    const int probe = openat(directories_.front(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (probe >= 0) {
      // A link to "." fails with EEXIST where linking is allowed, and makes no name.
      if (linkat(probe, "", directories_.front(), ".", AT_EMPTY_PATH) != 0 && errno == EEXIST) {
        found = kByDescriptor;
      } else if (linkat(AT_FDCWD, ProcPath(probe).c_str(), directories_.front(), ".",
                        AT_SYMLINK_FOLLOW) != 0 &&
                 errno == EEXIST) {
        found = kThroughProc;
      }
      close(probe);
    }
    linking.store(found);
    return static_cast<Linking>(found);
  }

  static std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

  int Link(int fd, int directory, const char* name) {
    if (FoundLinking() == kByDescriptor) return linkat(fd, "", directory, name, AT_EMPTY_PATH);
    return linkat(AT_FDCWD, ProcPath(fd).c_str(), directory, name, AT_SYMLINK_FOLLOW);
  }

  const Archive& archive_;
  const std::vector<Job>& jobs_;
  const std::vector<int>& directories_;
  std::atomic<bool>* names_taken_;  // per directory
  bool use_pread_;
  libdeflate_decompressor* decompressor_ = nullptr;
  z_stream stream_{};
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> inflated_;
};

std::atomic<int> Worker::linking{Worker::kUnknown};

// Makes every level of `path` below the root and opens the last.
int OpenDirectory(int root, const std::string& path) {
  int fd = dup(root);
  std::size_t begin = 0;
  while (fd >= 0 && begin < path.size()) {
    const std::size_t slash = std::min(path.find('/', begin), path.size());
    const std::string level = path.substr(begin, slash - begin);
    mkdirat(fd, level.c_str(), 0777);
    const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = next;
    begin = slash + 1;
  }
  return fd;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-j" && i + 1 < argc) {
      options->jobs = static_cast<unsigned>(std::max(1L, std::strtol(argv[++i], nullptr, 10)));
    } else if (arg == "-o" && i + 1 < argc) {
      options->output = argv[++i];
    } else if (arg == "--pread") {
      options->use_pread = true;
    } else if (options->archive == nullptr && !arg.starts_with("-")) {
      options->archive = argv[i];
    } else {
      return false;
    }
  }
  return options->archive != nullptr;
}

// Entries that would leave the output root are not written.
bool SafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  std::size_t begin = 0;
  while (begin <= name.size()) {
    const std::size_t slash = std::min(name.find('/', begin), name.size());
    const std::string_view level = name.substr(begin, slash - begin);
    if (level.empty() || level == "." || level == "..") return false;
    begin = slash + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: zarvok_floor [-j N] [-o DIR] [--pread] ARCHIVE\n");
    return 2;
  }
  Archive archive;
  archive.fd = open(options.archive, O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (archive.fd < 0 || fstat(archive.fd, &info) != 0 || info.st_size == 0) {
    Fail(options.archive, errno);
    return 1;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, archive.fd, 0);
  if (base == MAP_FAILED) {
    Fail(options.archive, errno);
    return 1;
  }
  archive.bytes = ByteSpan(static_cast<const std::uint8_t*>(base), size);

  const zarvok::CentralDirectory directory = zarvok::FindCentralDirectory(archive.bytes);
  if (directory.state != zarvok::DirectoryState::kFound) {
    Fail(std::string(options.archive) + ": central directory", EINVAL);
    return 1;
  }
  mkdir(options.output.c_str(), 0777);
  const int root = open(options.output.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    Fail(options.output, errno);
    return 1;
  }

  // The records in order; the next one's local header ends each entry's data.
  std::vector<zarvok::ArchiveEntry> entries;
  for (std::uint64_t offset = directory.start; entries.size() < directory.count;) {
    entries.emplace_back();
    offset = zarvok::ReadCentralRecord(archive.bytes, offset, &entries.back());
  }
  std::vector<Job> jobs;
  std::vector<int> directories;
  std::map<std::string, std::size_t, std::less<>> directory_index;
  std::uint64_t released = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    zarvok::ArchiveEntry& entry = entries[i];
    const std::uint64_t next =
        i + 1 < entries.size() ? entries[i + 1].local_offset : directory.start;
    if (!zarvok::LocateEntryData(archive.bytes, &entry, next) ||
        entry.problem != zarvok::EntryProblem::kNone || !SafeName(entry.name)) {
      continue;
    }
    if (entry.local_offset > released + (std::uint64_t{4} << 20)) {
      // The walk's pages behind it go as it moves on.
      ReleasePages(archive, archive.bytes.subspan(released, entry.local_offset - released));
      released = entry.local_offset;
    }
    Job job;
    job.output_name = zarvok::OutputName(entry.name);
    const std::string parent(zarvok::EntryDirectory(job.output_name));
    auto found = directory_index.find(parent);
    if (found == directory_index.end()) {
      const int fd = OpenDirectory(root, parent);
      if (fd < 0) {
        Fail(parent, errno);
        continue;
      }
      directories.push_back(fd);
      found = directory_index.emplace(parent, directories.size() - 1).first;
    }
    job.directory = found->second;
    job.offset = static_cast<std::uint64_t>(entry.stored.data() - archive.bytes.data());
    job.stored_size = entry.stored.size();
    job.size = entry.uncompressed_size;
    job.method = entry.method;
    job.crc32 = entry.crc32;
    job.modification_time = zarvok::ModificationTime(entry, zarvok::UtcOffsetAt);
    jobs.push_back(std::move(job));
  }
  entries.clear();
  // The workers read what they need again; the pages the walk brought in go.
  ReleasePages(archive, archive.bytes);

  RunPicker picker(jobs, directories.size());
  const auto names_taken = std::make_unique<std::atomic<bool>[]>(directories.size());
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < options.jobs; ++t) {
    threads.emplace_back([&] {
      Worker(archive, jobs, directories, names_taken.get(), options.use_pread).Run(picker);
    });
  }
  for (std::thread& thread : threads) thread.join();
  return failures.load() == 0 ? 0 : 1;
}
