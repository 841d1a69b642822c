#include "util/path.h"

namespace zarvok {

std::string JoinPath(std::string_view base, std::string_view relative) {
  std::string path(base);
  if (!path.empty() && path.back() != '/' && path.back() != kPathSeparator) {
    path += kPathSeparator;
  }
  path += relative;
  return path;
}

std::string_view EntryDirectory(std::string_view name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {};
  return name.substr(0, slash);
}

std::vector<std::string_view> DirectoryPieces(std::string_view directory) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < directory.size()) {
    std::size_t slash = directory.find('/', start);
    if (slash == std::string_view::npos) slash = directory.size();
    if (slash > start) pieces.push_back(directory.substr(start, slash - start));
    start = slash + 1;
  }
  return pieces;
}

namespace {

// '/' everywhere, and '\\' too on Windows.
bool IsSeparator(char c) { return c == '/' || (kWindowsFileNames && c == '\\'); }

std::size_t SkipSeparators(std::string_view path, std::size_t i) {
  while (i < path.size() && IsSeparator(path[i])) ++i;
  return i;
}

// The end of the path component that starts at `i`.
std::size_t SkipComponent(std::string_view path, std::size_t i) {
  while (i < path.size() && !IsSeparator(path[i])) ++i;
  return i;
}

}  // namespace

std::size_t RootLength(std::string_view path) {
  if (kWindowsFileNames) {
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (drive) return SkipSeparators(path, 2);
    const bool share = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    if (share) {
      // "\\server\share\": neither of the two can be made.
      std::size_t i = SkipComponent(path, 2);
      i = SkipComponent(path, SkipSeparators(path, i));
      return SkipSeparators(path, i);
    }
  }
  return SkipSeparators(path, 0);
}

std::string_view FileNamePart(std::string_view path) {
  const std::size_t last = path.find_last_of(kPathSeparator == '/' ? "/" : "/\\:");
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

}  // namespace zarvok
