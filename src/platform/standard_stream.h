// Writing the tool's text, UTF-8, to standard output or standard error.
#pragma once

#include <cstdio>
#include <string_view>

namespace zarvok {

// Writes `text` to `stream` (stdout or stderr). A console window gets its
// characters, whatever its code page; a file or pipe gets the UTF-8 bytes
// through the stream itself (in text mode on Windows: "\n" goes out as
// "\r\n"). False, with errno set (EPIPE when the reader is gone), when not
// all of it went out.
bool WriteText(std::FILE* stream, std::string_view text);

// Flushes `stream`; false, with errno set, when what it held did not all go
// out. On both systems errno is EPIPE when the stream's reader is gone.
bool FlushText(std::FILE* stream);

}  // namespace zarvok
