#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/disk_interface.h"

namespace zarvok {
namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// Mapped pages that the walk has passed are handed back in steps of this size,
// which keeps the resident set small without a system call per entry.
constexpr std::size_t kReleaseStep = std::size_t{4} << 20;

DiskStatus FromErrno(int error) { return DiskStatus::Failed(std::strerror(error)); }

// Writes every piece, resuming after short writes and interruptions.
bool WriteAll(int fd, std::span<const ByteSpan> pieces, int* error) {
  std::vector<iovec> vectors;
  for (const ByteSpan& piece : pieces) {
    if (piece.empty()) continue;
    // iovec wants a mutable pointer; writev only reads through it.
    vectors.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
  }
  std::size_t first = 0;
  while (first < vectors.size()) {
    int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
    ssize_t written = writev(fd, vectors.data() + first, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    auto remaining = static_cast<std::size_t>(written);
    while (first < vectors.size() && remaining >= vectors[first].iov_len) {
      remaining -= vectors[first].iov_len;
      ++first;
    }
    if (remaining > 0) {
      vectors[first].iov_base = static_cast<std::uint8_t*>(vectors[first].iov_base) + remaining;
      vectors[first].iov_len -= remaining;
    }
  }
  return true;
}

// Reads what a stream gives until its end (pipes, devices).
std::unique_ptr<FileImage> ReadStream(int fd, DiskStatus* status) {
  std::vector<std::uint8_t> bytes(std::size_t{1} << 16);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t got = read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *status = FromErrno(errno);
      return nullptr;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  *status = DiskStatus::Ok();
  return std::make_unique<MemoryFileImage>(std::move(bytes));
}

class PosixDisk;

class MappedFileImage : public FileImage {
 public:
  MappedFileImage(void* base, std::size_t size, FileIdentity identity, PosixDisk* disk)
      : base_(static_cast<std::uint8_t*>(base)), size_(size), identity_(identity), disk_(disk) {}
  ~MappedFileImage() override;
  MappedFileImage(const MappedFileImage&) = delete;
  MappedFileImage& operator=(const MappedFileImage&) = delete;

  ByteSpan Bytes() const override { return {base_, size_}; }

  void Release(std::size_t end) override {
    static const auto kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    end = std::min(end, size_) / kPage * kPage;
    if (end < released_ + kReleaseStep) return;
    madvise(base_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  std::uint8_t* base_;
  std::size_t size_;
  std::size_t released_ = 0;
  FileIdentity identity_;
  PosixDisk* disk_;
};

class PosixDisk : public DiskInterface {
 public:
  std::unique_ptr<FileImage> LoadFile(const std::string& path, DiskStatus* status) override {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *status = FromErrno(errno);
      return nullptr;
    }
    struct stat info {};
    std::unique_ptr<FileImage> image;
    if (fstat(fd, &info) != 0) {
      *status = FromErrno(errno);
    } else if (!S_ISREG(info.st_mode) || info.st_size == 0) {
      image = ReadStream(fd, status);
    } else {
      // A private read-only mapping: the walk reads the file in place.
      const auto size = static_cast<std::size_t>(info.st_size);
      void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (base == MAP_FAILED) {
        *status = FromErrno(errno);
      } else {
        FileIdentity identity{info.st_dev, info.st_ino};
        loaded_.insert(identity);
        image = std::make_unique<MappedFileImage>(base, size, identity, this);
        *status = DiskStatus::Ok();
      }
    }
    close(fd);
    return image;
  }

  DiskStatus MakeDirectory(const std::string& path) override {
    // Whatever exists under that name is taken as it is: a file in the way
    // shows as soon as anything is made below it.
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return DiskStatus::Ok();
    return FromErrno(errno);
  }

  bool IsDirectory(const std::string& path) override {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  DiskStatus WriteFile(const std::string& path, std::span<const ByteSpan> pieces,
                       std::optional<std::int64_t> modification_time) override {
    // Not O_TRUNC: emptying a file that is mapped for reading would pull the
    // archive away from under the walk.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return FromErrno(errno);
    struct stat info {};
    if (fstat(fd, &info) == 0 && loaded_.count({info.st_dev, info.st_ino}) != 0) {
      close(fd);
      return DiskStatus::Failed("it is a file being read");
    }
    int error = 0;
    bool ok = info.st_size == 0 || ftruncate(fd, 0) == 0;
    if (!ok) error = errno;
    ok = ok && WriteAll(fd, pieces, &error);
    if (ok && modification_time) {
      // Accessed and modified both at the entry's time, as unzip sets them.
      const timespec times[2] = {{static_cast<time_t>(*modification_time), 0},
                                 {static_cast<time_t>(*modification_time), 0}};
      if (futimens(fd, times) != 0) {
        ok = false;
        error = errno;
      }
    }
    if (close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (ok) return DiskStatus::Ok();
    unlink(path.c_str());
    return FromErrno(error);
  }

  void Forget(FileIdentity identity) { loaded_.erase(loaded_.find(identity)); }

 private:
  std::multiset<FileIdentity> loaded_;
};

MappedFileImage::~MappedFileImage() {
  munmap(base_, size_);
  disk_->Forget(identity_);
}

}  // namespace

DiskInterface& RealDisk() {
  static PosixDisk disk;
  return disk;
}

}  // namespace zarvok
