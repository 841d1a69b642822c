#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/directory_listing.h"
#include "platform/native_path_win32.h"
#include "platform/process.h"

namespace zarvok {

// The same matching and order as a "*.iwd" typed after the directory.
std::vector<DirectoryArchive> ArchivesInDirectory(const std::string& directory) {
  std::string pattern = directory;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += "*.iwd";
  std::vector<DirectoryArchive> archives;
  for (std::string& path : ExpandWildcards({pattern})) {
    // A pattern that matched nothing comes back as it was.
    if (path == pattern) continue;
    const DWORD attributes = GetFileAttributesW(NativePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    // No FIFO or device lives in a Windows directory.
    archives.push_back({std::move(path), true});
  }
  return archives;
}

}  // namespace zarvok
