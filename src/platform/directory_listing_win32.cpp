/*
 * Lists files on Windows for two needs: the archives directly in a directory, through the shared
 * wildcard expansion, and a whole tree, through a search of its own for each folder. Paths are
 * UTF-8 strings here and become native ones only at the system calls. Neither function reports an
 * error; what cannot be read is missing from the result.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>

#include "platform/directory_listing.h"
#include "platform/native_path_win32.h"
#include "platform/process.h"
#include "platform/utf16_win32.h"

namespace zarvok {

// The same matching and order as a "*.iwd" typed after the directory.
std::vector<DirectoryArchive> ArchivesInDirectory(const std::string& directory) {
  std::string pattern = directory;
  // An empty directory gets no separator, since "\*.iwd" would search the drive's root; "maps"
  // gives "maps\*.iwd".
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += "*.iwd";
  std::vector<DirectoryArchive> archives;
  for (std::string& path : ExpandWildcards({pattern})) {
    // A pattern that matched nothing comes back as it was.
    if (path == pattern) continue;
    const DWORD attributes = GetFileAttributesW(NativePath(path).c_str());
    // Skips a file gone since the expansion, and a folder named like an archive.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    // No FIFO or device lives in a Windows directory.
    archives.push_back({std::move(path), true});
  }
  return archives;
}

std::vector<std::string> FilesBelow(const std::string& directory) {
  std::vector<std::string> files;
  // Relative paths of folders still to search; the empty one is `directory` itself.
  std::vector<std::string> pending = {std::string()};
  while (!pending.empty()) {
    const std::string relative = std::move(pending.back());
    pending.pop_back();
    std::string pattern = directory;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    if (!relative.empty()) pattern += relative + '\\';
    pattern += '*';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(NativePath(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      const std::string name = WideToUtf8(found.cFileName);
      const DWORD attributes = found.dwFileAttributes;
      // In a do-while, continue still runs FindNextFileW, so the search moves on.
      if (name == "." || name == ".." || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0) continue;
      std::string path = relative;
      if (!path.empty()) path += '/';
      path += name;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        files.push_back(path);
      } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        pending.push_back(path);
      }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
  }
  // Folders are searched last found first, so only this sort gives the order: "a/z" before "b".
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace zarvok
