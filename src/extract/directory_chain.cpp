#include "extract/directory_chain.h"

#include <string>

#include "util/directory_levels.h"
#include "util/path.h"

namespace zarvok {

Status MakeDirectoryChain(DiskInterface& disk, std::string_view base, std::string_view relative,
                          std::string* failed_level) {
  Status made = Status::Ok();
  // The levels below one that cannot be made cannot be made either.
  WalkDirectoryLevels(base, relative, failed_level, [&](const DirectoryLevels& level) {
    made = disk.MakeDirectory(level.path());
    return made.ok();
  });
  return made;
}

Status MakeOutputDirectory(std::string_view path, DiskInterface& disk) {
  if (path.empty()) return Status::Failed("empty directory name");
  // The root (and on Windows the drive or share) exists; the rest may not.
  const std::size_t root = RootLength(path);
  Status made = MakeDirectoryChain(disk, path.substr(0, root), path.substr(root));
  if (!made.ok()) return made;
  if (!disk.IsDirectory(std::string(path))) return Status::Failed("not a directory");
  return Status::Ok();
}

}  // namespace zarvok
