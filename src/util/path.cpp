/*
 * Joins paths and takes them apart by scanning for separators. The pieces handed back are views
 * into the caller's text, which must outlive them. The two Skip helpers stop at the end of the
 * text, so their calls can be chained without bounds checks.
 */
#include "util/path.h"

namespace zarvok {

std::string JoinPath(std::string_view base, std::string_view relative) {
  std::string path(base);
  // An empty base gets no separator, which would turn "a" into the rooted "/a".
  if (!path.empty() && path.back() != '/' && path.back() != kPathSeparator) {
    path += kPathSeparator;
  }
  path += relative;
  return path;
}

namespace {

std::size_t SkipSeparators(std::string_view path, std::size_t i) {
  while (i < path.size() && IsPathSeparator(path[i])) ++i;
  return i;
}

// The end of the path component that starts at `i`.
std::size_t SkipComponent(std::string_view path, std::size_t i) {
  while (i < path.size() && !IsPathSeparator(path[i])) ++i;
  return i;
}

}  // namespace

std::string_view EntryDirectory(std::string_view name) {
  std::size_t end = name.size();
  while (end > 0 && !IsPathSeparator(name[end - 1])) --end;
  // Drops just one separator: "a//b" gives "a/", and "/b" gives "" as "b" does.
  return end == 0 ? std::string_view() : name.substr(0, end - 1);
}

std::vector<std::string_view> DirectoryPieces(std::string_view directory) {
  std::vector<std::string_view> pieces;
  std::size_t start = SkipSeparators(directory, 0);
  while (start < directory.size()) {
    const std::size_t end = SkipComponent(directory, start);
    pieces.push_back(directory.substr(start, end - start));
    start = SkipSeparators(directory, end);
  }
  return pieces;
}

std::size_t RootLength(std::string_view path) {
  if (kWindowsFileNames) {
    const bool drive = path.size() >= 2 && path[1] == ':';
    // "C:\dir" gives 3, and "C:dir" gives 2.
    if (drive) return SkipSeparators(path, 2);
    const bool share = path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
    if (share) {
      // "\\server\share\": neither of the two can be made.
      std::size_t i = SkipComponent(path, 2);
      // For "\\srv\pub\x" the index goes from 2 to 5, 6, 9 and at last 10.
      i = SkipComponent(path, SkipSeparators(path, i));
      return SkipSeparators(path, i);
    }
  }
  return SkipSeparators(path, 0);
}

std::string_view FileNamePart(std::string_view path) {
  const std::size_t last = path.find_last_of(kPathSeparator == '/' ? "/" : "/\\:");
  // A path that ends in a separator gives an empty name.
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

}  // namespace zarvok
