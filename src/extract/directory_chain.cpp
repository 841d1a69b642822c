#include "extract/directory_chain.h"

#include <string>

#include "util/directory_levels.h"
#include "util/path.h"

namespace zarvok {

DiskStatus MakeDirectoryChain(DiskInterface& disk, std::string_view base, std::string_view relative,
                              std::string* failed_level) {
  DiskStatus made = DiskStatus::Ok();
  // The levels below one that cannot be made cannot be made either.
  WalkDirectoryLevels(base, relative, failed_level, [&](const DirectoryLevels& level) {
    made = disk.MakeDirectory(level.path());
    return made.ok;
  });
  return made;
}

DiskStatus MakeOutputDirectory(std::string_view path, DiskInterface& disk) {
  if (path.empty()) return DiskStatus::Failed("empty directory name");
  // The root (and on Windows the drive or share) exists; the rest may not.
  const std::size_t root = RootLength(path);
  DiskStatus made = MakeDirectoryChain(disk, path.substr(0, root), path.substr(root));
  if (!made.ok) return made;
  if (!disk.IsDirectory(std::string(path))) return DiskStatus::Failed("not a directory");
  return DiskStatus::Ok();
}

}  // namespace zarvok
