/*
 * Writes, reads and lists files for tests, in binary mode so that the bytes pass unchanged.
 */
#include "support/files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zarvok::testing {
namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // An ofstream creates the file but not the directories above it.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  // A file that cannot be opened gives an empty vector, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FilesBelow(const fs::path& dir) {
  std::vector<std::string> files;
  // The iterator would throw on a missing directory.
  if (!fs::exists(dir)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), dir).string());
  }
  // Directory iteration has no fixed order; sorting lets callers compare whole lists.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace zarvok::testing
