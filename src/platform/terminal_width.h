// How wide the terminal is that a stream shows on.
#pragma once

#include <cstddef>
#include <cstdio>

namespace zarvok {

// The columns of the terminal (or console window) that `stream` (stdout or
// stderr) writes to, read now, so that a resized window is followed; 0 when
// it is none or does not say.
std::size_t TerminalColumns(std::FILE* stream);

}  // namespace zarvok
