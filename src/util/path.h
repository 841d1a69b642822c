// How this platform spells paths, and the helpers that take them apart and
// put them together.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvok {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
// Windows turns ':' into stream names and device names into devices.
inline constexpr bool kWindowsFileNames = true;
// Where output goes without -o: beside zarvok.exe, or the current directory.
inline constexpr bool kOutputBesideExecutable = true;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr bool kWindowsFileNames = false;
inline constexpr bool kOutputBesideExecutable = false;
#endif

// Whether `c` ends a path component: '/' everywhere, and '\\' too on
// Windows, whose calls take either.
constexpr bool IsPathSeparator(char c) { return c == '/' || (kWindowsFileNames && c == '\\'); }

// `relative` (with '/' between directories) below `base`; `base` empty means
// the current directory.
std::string JoinPath(std::string_view base, std::string_view relative);

// Everything before the name's last separator, or "" when it has none.
std::string_view EntryDirectory(std::string_view name);

// The pieces of a directory path split at its separators, empty pieces left
// out.
std::vector<std::string_view> DirectoryPieces(std::string_view directory);

// How many leading characters of `path` name a root that always exists: the
// leading separators, and on Windows a drive ("C:\\") or a share
// ("\\\\server\\share\\").
std::size_t RootLength(std::string_view path);

// The file name part of a path: after its last separator (on Windows also
// after a drive's ':').
std::string_view FileNamePart(std::string_view path);

}  // namespace zarvok
