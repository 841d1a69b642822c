#include "extract/directory_chain.h"

#include <string>

#include "util/path.h"

namespace zarvok {

DiskStatus MakeDirectoryChain(DiskInterface& disk, std::string_view base, std::string_view relative,
                              std::string* failed_level) {
  std::string level;
  for (std::string_view piece : DirectoryPieces(relative)) {
    if (!level.empty()) level += '/';
    level += piece;
    // The levels below one that cannot be made cannot be made either.
    const std::string path = JoinPath(base, level);
    DiskStatus made = disk.MakeDirectory(path);
    if (!made.ok) {
      if (failed_level != nullptr) *failed_level = path;
      return made;
    }
  }
  return DiskStatus::Ok();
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
