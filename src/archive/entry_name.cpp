/*
 * Works on entry names as plain text: judges whether a name may be used, derives the output file's
 * name and splits out the directories to create. CheckEntryName belongs first, because OutputName
 * overwrites the last character and so needs a name that is not empty. Its tests run in a fixed
 * order and the first that matches decides the verdict.
 */
#include "archive/entry_name.h"

namespace zarvok {
namespace {

// Both slashes count on every platform, so 'a\..\b' is refused like 'a/../b'.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasParentComponent(std::string_view name) {
  std::size_t start = 0;
  // The bound is inclusive, so a name ending in a separator yields one last empty piece. Whole
  // pieces are compared: 'a/../b' matches, 'a..b' does not.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

NameVerdict CheckEntryName(std::string_view name) {
  if (name.empty()) return NameVerdict::kEmpty;
  if (name.find('\0') != std::string_view::npos) return NameVerdict::kZeroByte;
  if (IsSeparator(name[0])) return NameVerdict::kAbsolute;
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') {
    return NameVerdict::kDriveLetter;
  }
  if (HasParentComponent(name)) return NameVerdict::kParentComponent;
  return NameVerdict::kSafe;
}

std::string_view DescribeVerdict(NameVerdict verdict) {
  switch (verdict) {
    case NameVerdict::kSafe: return "safe name";
    case NameVerdict::kEmpty: return "empty name";
    case NameVerdict::kAbsolute: return "absolute path";
    case NameVerdict::kDriveLetter: return "drive letter in name";
    case NameVerdict::kParentComponent: return "'..' in path";
    case NameVerdict::kZeroByte: return "zero byte in name";
  }
  return "unsafe name";
}

std::string OutputName(std::string_view name) {
  std::string output(name);
  output.back() = 'v';
  return output;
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
    // Doubled or leading slashes leave empty pieces, which are dropped: 'a//b' gives 'a' and 'b'.
    if (slash > start) pieces.push_back(directory.substr(start, slash - start));
    start = slash + 1;
  }
  return pieces;
}

}  // namespace zarvok
