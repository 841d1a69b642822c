// The directory that holds the executable: the root of all output.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// The part of `executable_path` before its last `separator`. A separator at
// index 0 does not count, except that on '/' systems it names the root "/".
// Empty when no separator is found.
std::string BaseDirectoryOf(std::string_view executable_path, char separator);

}  // namespace zarvok
