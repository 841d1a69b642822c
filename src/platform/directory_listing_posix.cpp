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

// The names in `directory` other than hidden ones, in name order.
std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
  if (!listing) return names;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name.front() != '.') names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> FilesBelow(const std::string& directory) {
  std::vector<std::string> files;
  // Folders still to list, the next one last, each as its relative path; a
  // stack of our own, so that no depth can run out of the thread's.
  std::vector<std::string> pending = {std::string()};
  while (!pending.empty()) {
    const std::string relative = std::move(pending.back());
    pending.pop_back();
    const std::string folder = JoinPath(directory, relative);
    std::vector<std::string> folders;
    for (const std::string& name : NamesIn(folder)) {
      std::string path = relative;
      if (!path.empty()) path += '/';
      path += name;
      const std::string full = JoinPath(directory, path);
      struct stat info {};
      if (lstat(full.c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) {
        folders.push_back(path);
        continue;
      }
      // A link to a file counts as the file, as it does when named.
      if (S_ISLNK(info.st_mode) && stat(full.c_str(), &info) != 0) continue;
      if (S_ISREG(info.st_mode)) files.push_back(path);
    }
    pending.insert(pending.end(), folders.rbegin(), folders.rend());
  }
  // A folder's files among its neighbours, in name order.
  std::sort(files.begin(), files.end());
  return files;
}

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
