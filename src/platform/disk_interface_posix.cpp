#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/disk_interface.h"

namespace zarvok {
namespace {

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

class PosixDisk : public DiskInterface {
 public:
  std::unique_ptr<FileImage> LoadFile(const std::string& path,
                                      DiskStatus* status) override {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *status = FromErrno(errno);
      return nullptr;
    }
    struct stat info {};
    std::size_t expected = 0;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      expected = static_cast<std::size_t>(info.st_size);
    }
    // One byte of room past the expected size lets the last read see the end.
    std::vector<std::uint8_t> bytes(expected + 1);
    std::size_t used = 0;
    for (;;) {
      if (used == bytes.size()) bytes.resize(bytes.size() * 2);
      ssize_t got = read(fd, bytes.data() + used, bytes.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        *status = FromErrno(errno);
        close(fd);
        return nullptr;
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    close(fd);
    bytes.resize(used);
    *status = DiskStatus::Ok();
    return std::make_unique<MemoryFileImage>(std::move(bytes));
  }

  DiskStatus MakeDirectory(const std::string& path) override {
    if (mkdir(path.c_str(), 0777) == 0) return DiskStatus::Ok();
    int error = errno;
    struct stat info {};
    if (error == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      return DiskStatus::Ok();
    }
    return FromErrno(error == EEXIST ? ENOTDIR : error);
  }

  DiskStatus WriteFile(const std::string& path,
                       std::span<const ByteSpan> pieces) override {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return FromErrno(errno);
    int error = 0;
    bool ok = WriteAll(fd, pieces, &error);
    if (close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (ok) return DiskStatus::Ok();
    unlink(path.c_str());
    return FromErrno(error);
  }
};

}  // namespace

DiskInterface& RealDisk() {
  static PosixDisk disk;
  return disk;
}

}  // namespace zarvok
