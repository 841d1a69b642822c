// Writing a file's pieces whole on POSIX, for the disk and for standard
// output alike.
#pragma once

#include <span>

#include "util/coding.h"

namespace zarvok {

// Writes every piece to `fd`, resuming after short writes and interruptions
// (writev, as many pieces a call as the system takes). False with the
// system's error in `*error` when a write fails.
bool WriteAll(int fd, std::span<const ByteSpan> pieces, int* error);

}  // namespace zarvok
