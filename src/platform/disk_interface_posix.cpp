#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/disk_interface.h"
#include "platform/file_removal.h"
#include "platform/mapping_guard.h"
#include "platform/pending_files.h"
#include "platform/temporary_name.h"
#include "platform/unnamed_file.h"
#include "platform/write_all_posix.h"
#include "util/directory_levels.h"

namespace zarvok {
namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// Mapped pages that the walk has passed are handed back in steps of this size,
// which keeps the resident set small without a system call per entry.
constexpr std::size_t kReleaseStep = std::size_t{4} << 20;

// A stream is held in memory up to this size, and on the disk beyond it.
constexpr std::size_t kStreamInMemory = std::size_t{1} << 20;

Status FromErrno(int error) { return Status::Failed(std::strerror(error)); }

// A commit that leaves the file already at the name: it worked.
Status Kept(CommitOutcome* outcome) {
  *outcome = CommitOutcome::kKept;
  return Status::Ok();
}

// Waits until the FIFO `fd` has bytes to read, or a writer that came has left.
void WaitForWriter(int fd) {
  pollfd readable{fd, POLLIN, 0};
  while (poll(&readable, 1, -1) < 0 && errno == EINTR) {
  }
}

class PosixDisk;

class MappedFileImage : public FileImage {
 public:
  MappedFileImage(int fd, void* base, std::size_t size, FileIdentity identity, PosixDisk* disk)
      : fd_(fd),
        base_(static_cast<std::uint8_t*>(base)),
        size_(size),
        identity_(identity),
        disk_(disk),
        guard_(GuardMapping(base, size)) {}
  ~MappedFileImage() override;
  MappedFileImage(const MappedFileImage&) = delete;
  MappedFileImage& operator=(const MappedFileImage&) = delete;

  ByteSpan Bytes() const override { return {base_, size_}; }

  bool Changed() const override { return changed_.load() || MappingChanged(guard_); }

  void Read(std::size_t offset, std::span<std::uint8_t> into) const override {
    std::size_t have = 0;
    while (have < into.size()) {
      const ssize_t got =
          pread(fd_, into.data() + have, into.size() - have, static_cast<off_t>(offset + have));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      have += static_cast<std::size_t>(got);
    }
    if (have < into.size()) {
      // Cut short since it was mapped: as through the mapping, zeros.
      std::fill(into.begin() + static_cast<std::ptrdiff_t>(have), into.end(), 0);
      changed_.store(true);
      NoteMappingChanged(guard_);
    }
  }

  bool ReadsApart() const override { return true; }

  void ReleaseRange(std::size_t begin, std::size_t end) override {
    static const auto kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    begin = (begin + kPage - 1) / kPage * kPage;
    end = std::min(end, size_) / kPage * kPage;
    if (begin < end) madvise(base_ + begin, end - begin, MADV_DONTNEED);
  }

  void Release(std::size_t end) override {
    static const auto kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    end = std::min(end, size_) / kPage * kPage;
    if (end < released_ + kReleaseStep) return;
    madvise(base_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  int fd_;  // kept open for Read
  std::uint8_t* base_;
  std::size_t size_;
  std::size_t released_ = 0;
  FileIdentity identity_;
  PosixDisk* disk_;
  GuardedMapping guard_;
  mutable std::atomic<bool> changed_{false};  // a read found the file cut short
};

// A directory handle that the files made in it share.
class DirectoryHandle {
 public:
  // `made` when this run made the directory: names in it are then mostly new.
  DirectoryHandle(int fd, bool made) : fd_(fd), made_(made) {}
  ~DirectoryHandle() { close(fd_); }
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  int fd() const { return fd_; }
  bool made() const { return made_; }
  // While no name in it was found taken, and its file system makes unnamed
  // files, files for new names are made unnamed. Workers share the handle;
  // a stale read costs a system call at most.
  bool makes_unnamed() const { return makes_unnamed_.load(std::memory_order_relaxed); }
  void StopUnnamed() { makes_unnamed_.store(false, std::memory_order_relaxed); }

 private:
  int fd_;
  bool made_;
  std::atomic<bool> makes_unnamed_{true};
};

// A file in $TMPDIR (or /tmp) to hold a stream, that no name leads to:
// nothing of it outlives the run, however the run ends. -1 with errno set
// when none can be made.
int OpenSpool(const std::string& directory) {
#ifdef O_TMPFILE
  const int unnamed = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) return unnamed;
#endif
  // A file system without unnamed files: a name, gone at once; a signal in
  // between finds it among the pending files.
  const int parent = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return -1;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    const std::string name = NextTemporaryName();
    PendingSlot slot = -1;
    const int writer = CreatePendingFile(parent, name, &slot);
    if (writer < 0) {
      if (errno != EEXIST) break;
      continue;
    }
    // Made write-only, as every pending file is; the spool is read back too.
    fd = openat(parent, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    close(writer);
    unlinkat(parent, name.c_str(), 0);
    RemovePendingFile(slot);
    errno = error;
    if (fd < 0) break;
  }
  const int error = errno;
  close(parent);
  errno = error;
  return fd;
}

// Where spool files go.
std::string SpoolDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

// A file written unnamed has no temporary name (and no pending slot) until
// a file at its name must be replaced; it keeps its descriptor until it is
// named, since it is named through it.
class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(std::shared_ptr<DirectoryHandle> directory, std::string name,
                  std::string temporary, int fd, PendingSlot slot, PosixDisk* disk)
      : directory_(std::move(directory)),
        name_(std::move(name)),
        temporary_(std::move(temporary)),
        fd_(fd),
        slot_(slot),
        disk_(disk) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !temporary_.empty()) {
      RemoveFileEntry(directory_->fd(), temporary_.c_str(), Removal::kOwnFile);
    }
    RemovePendingFile(slot_);
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  Status Append(std::span<const ByteSpan> pieces) override {
    int error = 0;
    if (fd_ < 0) return Status::Failed("the file is closed");
    if (!WriteAll(fd_, pieces, &error)) {
      // Only a mapping cut short makes our own bytes unreadable to the kernel.
      if (error == EFAULT) {
        for (const ByteSpan& piece : pieces) NoteMappingChangedAt(piece.data());
      }
      return FromErrno(error);
    }
    return Status::Ok();
  }

  Status Commit(std::optional<std::int64_t> modification_time, CommitOutcome* outcome) override;

 private:
  Status Place(std::optional<std::int64_t> modification_time, CommitOutcome* outcome);
  // Puts the file at its name where none stands, never replacing one: 0, or
  // -1 with errno (EEXIST when the name is taken).
  int PlaceNew();
  // Puts the file at its name, over what stands there.
  int PlaceOver();
  // Gives an unnamed file a temporary name, which a signal removes.
  bool NameTemporarily();
  // Closes the file; false with errno when the close fails.
  bool Close();

  std::shared_ptr<DirectoryHandle> directory_;
  std::string name_;
  std::string temporary_;  // empty while the file is unnamed
  int fd_;
  PendingSlot slot_;
  PosixDisk* disk_;
  bool committed_ = false;
};

// Shared by the workers of a run: CreateFile only reads the handle, each
// file gets a name of its own, and the leftovers are looked for once.
class PosixOutputDirectory : public OutputDirectory {
 public:
  PosixOutputDirectory(std::shared_ptr<DirectoryHandle> handle, PosixDisk* disk)
      : handle_(std::move(handle)), disk_(disk) {}

  std::unique_ptr<OutputFile> CreateFile(std::string_view name, Status* status) override;

 private:
  std::shared_ptr<DirectoryHandle> handle_;
  PosixDisk* disk_;
  std::once_flag looked_for_leftovers_;
};

class PosixDisk : public DiskInterface {
 public:
  PosixDisk() { RemovePendingFilesOnInterrupt(); }

  std::unique_ptr<FileImage> LoadFile(const std::string& path, Status* status) override {
    return LoadFileBeginningWith(path, {}, status);
  }

  std::unique_ptr<FileImage> LoadFileBeginningWith(const std::string& path, ByteSpan signature,
                                                   Status* status) override {
    // A FIFO's open would wait for a writer, a device's for whatever it
    // waits for: the open returns at once, and a stream waits only once it
    // is read.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      *status = FromErrno(errno);
      return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
      *status = FromErrno(errno);
      close(fd);
      return nullptr;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) return Map(fd, info, status);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
      *status = FromErrno(errno);
      close(fd);
      return nullptr;
    }
    // Opened without waiting, a FIFO whose writer is still to come reads as
    // ended: its first read waits for the writer, as the open would have.
    if (S_ISFIFO(info.st_mode)) WaitForWriter(fd);
    std::unique_ptr<FileImage> image = ReadStream(fd, signature, status);
    close(fd);
    return image;
  }

  Status MakeDirectory(const std::string& path) override {
    // Whatever exists under that name is taken as it is: a file in the way
    // shows as soon as anything is made below it.
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return Status::Ok();
    return FromErrno(errno);
  }

  bool IsDirectory(const std::string& path) override {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  std::optional<std::int64_t> ModificationTime(const std::string& path) override {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::int64_t>(info.st_mtime);
  }

  void Protect(const std::string& path) override {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) AddProtected({info.st_dev, info.st_ino});
  }

  std::unique_ptr<OutputDirectory> OpenDirectory(const std::string& root, std::string_view relative,
                                                 Status* status,
                                                 std::string* failed_level) override {
    // The root is the user's to choose, and may itself be a link.
    int fd = open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      *status = FromErrno(errno);
      if (failed_level != nullptr) *failed_level = root;
      return nullptr;
    }
    bool made = false;
    const bool reached =
        WalkDirectoryLevels(root, relative, failed_level, [&](const DirectoryLevels& level) {
          const int next = OpenLevel(fd, std::string(level.name()), status, &made);
          close(fd);
          fd = next;
          return fd >= 0;
        });
    if (!reached) return nullptr;
    *status = Status::Ok();
    return std::make_unique<PosixOutputDirectory>(std::make_shared<DirectoryHandle>(fd, made),
                                                  this);
  }

  // Whether a file of that identity must not be written over.
  bool IsProtected(const struct stat& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    return protected_.count({info.st_dev, info.st_ino}) != 0;
  }

  void Forget(FileIdentity identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    protected_.erase(protected_.find(identity));
  }

 private:
  // A private read-only mapping of the regular file `fd`, which it takes:
  // the walk reads the file in place.
  std::unique_ptr<FileImage> Map(int fd, const struct stat& info, Status* status) {
    const auto size = static_cast<std::size_t>(info.st_size);
    void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (base == MAP_FAILED) {
      *status = FromErrno(errno);
      close(fd);
      return nullptr;
    }
    const FileIdentity identity{info.st_dev, info.st_ino};
    AddProtected(identity);
    *status = Status::Ok();
    return std::make_unique<MappedFileImage>(fd, base, size, identity, this);
  }

  // What a stream gives until its end: in memory while it is short, else
  // copied to a spool file and mapped from there. One that does not begin
  // with `signature` is read no further than its first bytes.
  std::unique_ptr<FileImage> ReadStream(int in, ByteSpan signature, Status* status) {
    std::vector<std::uint8_t> bytes(kStreamInMemory);
    std::size_t used = 0;
    bool ended = false;
    bool checked = signature.empty();
    while (!ended && used < bytes.size()) {
      const ssize_t got = read(in, bytes.data() + used, bytes.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        *status = FromErrno(errno);
        return nullptr;
      }
      used += static_cast<std::size_t>(got);
      ended = got == 0;
      if (!checked && used >= signature.size()) {
        checked = true;
        ended = ended || !std::equal(signature.begin(), signature.end(), bytes.begin());
      }
    }
    if (ended) {
      bytes.resize(used);
      *status = Status::Ok();
      return std::make_unique<MemoryFileImage>(std::move(bytes));
    }
    const std::string directory = SpoolDirectory();
    const int spool = OpenSpool(directory);
    if (spool < 0) {
      *status =
          Status::Failed("cannot hold the stream in " + directory + ": " + std::strerror(errno));
      return nullptr;
    }
    int error = 0;
    while (used > 0) {
      const ByteSpan piece(bytes.data(), used);
      if (!WriteAll(spool, {&piece, 1}, &error)) break;
      used = 0;
      for (;;) {
        const ssize_t got = read(in, bytes.data(), bytes.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got > 0) used = static_cast<std::size_t>(got);
        break;
      }
      if (error != 0) break;
    }
    struct stat info {};
    if (error == 0 && fstat(spool, &info) != 0) error = errno;
    if (error != 0) {
      *status =
          Status::Failed("cannot hold the stream in " + directory + ": " + std::strerror(error));
      close(spool);
      return nullptr;
    }
    return Map(spool, info, status);
  }

  void AddProtected(FileIdentity identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    protected_.insert(identity);
  }

  // Opens the directory `name` in `parent`, made first when it is missing;
  // never through a link.
  // `*made` tells whether this call made the level.
  static int OpenLevel(int parent, const std::string& name, Status* status, bool* made) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    *made = false;
    int fd = openat(parent, name.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
      if (mkdirat(parent, name.c_str(), 0777) == 0) {
        *made = true;
      } else if (errno != EEXIST) {
        *status = FromErrno(errno);
        return -1;
      }
      fd = openat(parent, name.c_str(), kFlags);
    }
    if (fd >= 0) return fd;
    const int error = errno;
    struct stat info {};
    const bool link =
        fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
    *status = link ? Status::Link() : FromErrno(error);
    return -1;
  }

  std::mutex mutex_;
  // Loaded files and the run's inputs; a multiset, as one file may be loaded twice.
  std::multiset<FileIdentity> protected_;
};

// What stands at `name` may be replaced: nothing, or a file that is not
// protected. A link is never replaced, nor written through. `*present` tells
// whether a file stands there, `*info` what it is.
Status CheckReplaceable(int directory, const std::string& name, PosixDisk* disk, struct stat* info,
                        bool* present) {
  *present = false;
  if (fstatat(directory, name.c_str(), info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Status::Ok() : FromErrno(errno);
  }
  if (S_ISLNK(info->st_mode)) return Status::Link();
  if (S_ISDIR(info->st_mode)) return FromErrno(EISDIR);
  if (disk->IsProtected(*info)) return Status::BeingRead();
  *present = true;
  return Status::Ok();
}

// A rename replaces a file whatever its mode; a file that its owner made
// read-only (or that this user may not write) is left alone instead, as on
// Windows. No write bit at all counts for root too.
bool IsReadOnly(int directory, const std::string& name, const struct stat& info) {
  constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
  if ((info.st_mode & kAnyWrite) == 0) return true;
  // The owner's write bit, or root, answers without asking the system again
  // for every file of a run into an existing tree.
  static const uid_t user = geteuid();
  if (user == 0 || (info.st_uid == user && (info.st_mode & S_IWUSR) != 0)) return false;
  return faccessat(directory, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Renames `from` to `to` in `directory` unless something stands at `to`
// (EEXIST), in one step: what appears there meanwhile is never replaced.
int RenameNoReplace(int directory, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
  // File systems without it take the hard link below.
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  if (linkat(directory, from, directory, to, 0) != 0) return -1;
  unlinkat(directory, from, 0);
  return 0;
}

std::unique_ptr<OutputFile> PosixOutputDirectory::CreateFile(std::string_view name,
                                                             Status* status) {
  const std::string file_name(name);
  // What killed runs left here goes first, once per directory.
  std::call_once(looked_for_leftovers_, [this] { RemoveStaleTemporaries(handle_->fd()); });
  // A file for a new name is made unnamed and named once whole: no name to
  // rename, none to remove should the run end before. In a directory this
  // run made, names are new until one is found taken; elsewhere a look tells,
  // until it finds one there: a tree written over takes the way below.
  if (handle_->makes_unnamed() && !handle_->made()) {
    struct stat info {};
    if (fstatat(handle_->fd(), file_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ||
        errno != ENOENT) {
      handle_->StopUnnamed();
    }
  }
  if (handle_->makes_unnamed()) {
    const int fd = OpenUnnamedFile(handle_->fd());
    if (fd >= 0) {
      return std::make_unique<PosixOutputFile>(handle_, file_name, std::string(), fd, -1, disk_);
    }
    if (errno == EOPNOTSUPP) handle_->StopUnnamed();
  }
  // Else written under a name of its own in the same directory, then
  // renamed: the old file stays whole until the new one is.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temporary = NextTemporaryName();
    PendingSlot slot = -1;
    const int fd = CreatePendingFile(handle_->fd(), temporary, &slot);
    if (fd >= 0) {
      return std::make_unique<PosixOutputFile>(handle_, file_name, std::move(temporary), fd, slot,
                                               disk_);
    }
    if (errno != EEXIST) break;
  }
  *status = FromErrno(errno);
  return nullptr;
}

Status PosixOutputFile::Commit(std::optional<std::int64_t> modification_time,
                               CommitOutcome* outcome) {
  *outcome = CommitOutcome::kPlaced;
  if (fd_ < 0) return Status::Failed("the file is closed");
  int error = 0;
  if (modification_time) {
    // Accessed and modified both at the entry's time, as unzip sets them.
    const timespec times[2] = {{static_cast<time_t>(*modification_time), 0},
                               {static_cast<time_t>(*modification_time), 0}};
    if (futimens(fd_, times) != 0) error = errno;
  }
  // A named file is closed before its rename; an unnamed one once named.
  if (!temporary_.empty() && !Close() && error == 0) error = errno;
  if (error != 0) return FromErrno(error);
  // Bytes read from a file that shrank meanwhile are zeros, not the entry's.
  if (AnyMappingChanged()) return Status::Failed("the archive changed while being read");
  return Place(modification_time, outcome);
}

bool PosixOutputFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  return close(fd) == 0;
}

int PosixOutputFile::PlaceNew() {
  const int directory = directory_->fd();
  if (!temporary_.empty()) return RenameNoReplace(directory, temporary_.c_str(), name_.c_str());
  if (NameUnnamedFile(fd_, directory, name_.c_str()) != 0) return -1;
  if (Close()) return 0;
  // Its bytes may not all have reached the file: the name goes again.
  const int error = errno;
  unlinkat(directory, name_.c_str(), 0);
  errno = error;
  return -1;
}

int PosixOutputFile::PlaceOver() {
  const int directory = directory_->fd();
  if (temporary_.empty() && (!NameTemporarily() || !Close())) return -1;
  return renameat(directory, temporary_.c_str(), directory, name_.c_str());
}

bool PosixOutputFile::NameTemporarily() {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temporary = NextTemporaryName();
    if (NamePendingFile(fd_, directory_->fd(), temporary, &slot_) == 0) {
      temporary_ = std::move(temporary);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Looked at only now, right before the rename, so that nothing put there
// meanwhile is missed; where a file must not be replaced, the rename itself
// refuses to replace one.
Status PosixOutputFile::Place(std::optional<std::int64_t> modification_time,
                              CommitOutcome* outcome) {
  const int directory = directory_->fd();
  // An unnamed file was made for a new name, and in a directory this run
  // made a name is mostly new: the placing that never replaces is then the
  // whole commit, with no look; one that finds a file there goes the way
  // below, as everywhere else, and so do that directory's later files.
  if (temporary_.empty() || directory_->made()) {
    if (PlaceNew() == 0) {
      committed_ = true;
      return Status::Ok();
    }
    if (errno == EEXIST) {
      directory_->StopUnnamed();
    } else if (temporary_.empty()) {
      return FromErrno(errno);
    }
  }
  // A file that appears between the look and the rename is looked at again.
  constexpr int kLooks = 4;
  for (int look = 0; look < kLooks; ++look) {
    struct stat info {};
    bool present = false;
    Status replaceable = CheckReplaceable(directory, name_, disk_, &info, &present);
    if (!replaceable.ok()) return replaceable;
    if (present) {
      if (existing() == ExistingFile::kKeep) return Kept(outcome);
      if (existing() == ExistingFile::kUpdate &&
          !(modification_time && *modification_time > info.st_mtim.tv_sec)) {
        return Kept(outcome);
      }
      if (IsReadOnly(directory, name_, info)) return FromErrno(EACCES);
    }
    if (present || existing() == ExistingFile::kReplace) {
      if (PlaceOver() != 0) return FromErrno(errno);
      committed_ = true;
      return Status::Ok();
    }
    if (PlaceNew() == 0) {
      committed_ = true;
      return Status::Ok();
    }
    if (errno != EEXIST) return FromErrno(errno);
    if (existing() == ExistingFile::kKeep) return Kept(outcome);
  }
  return Kept(outcome);
}

MappedFileImage::~MappedFileImage() {
  ForgetMapping(guard_);
  munmap(base_, size_);
  close(fd_);
  disk_->Forget(identity_);
}

}  // namespace

DiskInterface& RealDisk() {
  static PosixDisk disk;
  return disk;
}

}  // namespace zarvok
