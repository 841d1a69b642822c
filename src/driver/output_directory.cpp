#include "driver/output_directory.h"

#include "platform/path_conventions.h"

namespace zarvok {

DiskStatus MakeOutputDirectory(const std::string& path, DiskInterface& disk) {
  if (path.empty()) return DiskStatus::Failed("empty directory name");
  // Parents first; those that exist already, or cannot be made, show in the
  // result for the whole path.
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/' || path[i] == kPathSeparator) disk.MakeDirectory(path.substr(0, i));
  }
  DiskStatus made = disk.MakeDirectory(path);
  if (!made.ok) return made;
  if (!disk.IsDirectory(path)) return DiskStatus::Failed("not a directory");
  return DiskStatus::Ok();
}

}  // namespace zarvok
