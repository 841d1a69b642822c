#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path_win32.h"
#include "platform/process.h"
#include "platform/utf16_win32.h"

namespace zarvok {
namespace {

constexpr std::string_view kLongPrefix = "\\\\?\\";
constexpr std::string_view kDevicePrefix = "\\\\.\\";
// Left out of a match, as cmd leaves them out of its own.
constexpr DWORD kUnlisted = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The '?' of a "\\?\" or "\\.\" start is no wildcard.
bool HasWildcard(std::string_view path) {
  if (path.starts_with(kLongPrefix) || path.starts_with(kDevicePrefix)) {
    path.remove_prefix(kLongPrefix.size());
  }
  return path.find_first_of("*?") != std::string_view::npos;
}

// Where the last component begins: after the last '\', '/' or a drive's ':'.
std::size_t NameStart(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/:");
  return last == std::string_view::npos ? 0 : last + 1;
}

bool SameIgnoringCase(wchar_t a, wchar_t b) {
  return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// UTF-16 units that make the character at `i`: two for a surrogate pair.
std::size_t CharacterLength(std::wstring_view text, std::size_t i) {
  return IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]) ? 2 : 1;
}

// '*' is any run of characters and '?' any one, case ignored as the file
// system ignores it. FindFirstFileW's own matching also takes short names
// ("*.iwd" finds "a.iwdx" through "A~1.IWD"), so every name is checked again.
bool Matches(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::wstring_view::npos;  // the last '*' seen, tried again on a mismatch
  std::size_t star_name = 0;                   // where that '*' now ends in the name
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && pattern[p] == L'?') {
      ++p;
      n += CharacterLength(name, n);
    } else if (p < pattern.size() && SameIgnoringCase(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      star_name += CharacterLength(name, star_name);
      n = star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// Explorer's order for names that differ only in case: case ignored first.
bool ComesBefore(const std::wstring& a, const std::wstring& b) {
  const int order = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                         static_cast<int>(b.size()), TRUE);
  if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
  return a < b;
}

// The names in the pattern's directory that its last component matches, sorted.
std::vector<std::wstring> MatchingNames(const std::string& path) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(NativePath(path).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  const std::wstring pattern = Utf8ToWide(std::string_view(path).substr(NameStart(path)));
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L".." || (found.dwFileAttributes & kUnlisted) != 0) continue;
    if (Matches(pattern, name)) names.emplace_back(name);
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  std::sort(names.begin(), names.end(), ComesBefore);
  return names;
}

}  // namespace

// Only the last component may hold wildcards, as in cmd; a pattern anywhere
// else finds nothing and stays as it is.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths) {
  std::vector<std::string> expanded;
  for (const std::string& path : paths) {
    const std::vector<std::wstring> names =
        HasWildcard(path) ? MatchingNames(path) : std::vector<std::wstring>{};
    if (names.empty()) {
      expanded.push_back(path);
      continue;
    }
    const std::string directory = path.substr(0, NameStart(path));
    for (const std::wstring& name : names) expanded.push_back(directory + WideToUtf8(name));
  }
  return expanded;
}

}  // namespace zarvok
