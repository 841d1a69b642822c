#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_removal.h"

namespace zarvok {

bool RemoveFileEntry(int directory, const char* name, Removal removal) {
  // unlinkat never follows a link; what stands there is looked at first so
  // that only a regular file goes.
  struct stat info {};
  if (fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  if (removal == Removal::kLeftover && info.st_uid != geteuid()) return false;
  return unlinkat(directory, name, 0) == 0;
}

}  // namespace zarvok
