#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/unnamed_file.h"

namespace zarvok {
namespace {

// How an unnamed file gets its name: by its descriptor (which the kernel
// may keep to privileged processes), or through its path under /proc.
enum class Naming { kByDescriptor, kThroughProc, kNone };

Naming naming = Naming::kNone;  // set once, before any unnamed file is handed out
std::once_flag probed;

// /proc/self/fd/N for `fd`, in `path`.
void ProcPath(int fd, char (&path)[32]) {
  std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
}

// "." always stands in a directory: a link to it fails with EEXIST where
// the kernel would link the file at all, and never makes a name.
Naming Probe(int fd, int directory) {
#ifdef AT_EMPTY_PATH
  if (linkat(fd, "", directory, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST) {
    return Naming::kByDescriptor;
  }
#endif
  char path[32];
  ProcPath(fd, path);
  if (linkat(AT_FDCWD, path, directory, ".", AT_SYMLINK_FOLLOW) != 0 && errno == EEXIST) {
    return Naming::kThroughProc;
  }
  return Naming::kNone;
}

}  // namespace

int OpenUnnamedFile(int directory) {
#ifdef O_TMPFILE
  const int fd = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Kernels that predate unnamed files take the flags for a directory's.
    if (errno == EISDIR || errno == EINVAL) errno = EOPNOTSUPP;
    return -1;
  }
  std::call_once(probed, [&] { naming = Probe(fd, directory); });
  if (naming != Naming::kNone) return fd;
  close(fd);
#else
  static_cast<void>(directory);
#endif
  errno = EOPNOTSUPP;
  return -1;
}

int NameUnnamedFile(int fd, int directory, const char* name) {
#ifdef AT_EMPTY_PATH
  if (naming == Naming::kByDescriptor) return linkat(fd, "", directory, name, AT_EMPTY_PATH);
#endif
  char path[32];
  ProcPath(fd, path);
  return linkat(AT_FDCWD, path, directory, name, AT_SYMLINK_FOLLOW);
}

}  // namespace zarvok
