// How the platform's file system spells and refuses paths.
#pragma once

namespace zarvok {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
// Windows turns ':' into stream names and device names into devices.
inline constexpr bool kWindowsFileNames = true;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr bool kWindowsFileNames = false;
#endif

}  // namespace zarvok
