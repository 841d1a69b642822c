#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/directory_listing.h"
#include "util/path.h"

namespace zarvok {
namespace {

bool EndsInIwd(std::string_view name) {
  constexpr std::string_view kExtension = ".iwd";
  if (name.size() <= kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

}  // namespace

std::vector<DirectoryArchive> ArchivesInDirectory(const std::string& directory) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
  if (!listing) return {};
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name.front() == '.' || !EndsInIwd(name)) continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<DirectoryArchive> archives;
  for (const std::string& name : names) {
    std::string path = JoinPath(directory, name);
    struct stat info {};
    // A link to an archive counts as the archive, as it does when named.
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    const bool regular = S_ISREG(info.st_mode);
    archives.push_back({std::move(path), regular});
  }
  return archives;
}

}  // namespace zarvok
