// The separator that the platform puts between directories.
#pragma once

namespace zarvok {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace zarvok
