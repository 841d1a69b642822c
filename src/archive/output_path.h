// Paths of the files and directories that extraction creates.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// `relative` (with '/' between directories) below `base`; `base` empty means
// the current directory.
std::string JoinPath(std::string_view base, std::string_view relative);

}  // namespace zarvok
