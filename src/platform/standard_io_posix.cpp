#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/standard_io.h"

namespace zarvok {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// The loading code maps regular files and holds long streams on the disk.
std::unique_ptr<FileImage> LoadStandardInput(ByteSpan signature, Status* status) {
  return RealDisk().LoadFileBeginningWith("/dev/stdin", signature, status);
}

void SetStandardOutputBinary() {}

bool WriteStandardOutputBytes(std::span<const ByteSpan> pieces) {
  // Whatever went through the stream before comes first.
  if (std::fflush(stdout) != 0) return false;
  std::vector<iovec> vectors;
  for (const ByteSpan& piece : pieces) {
    // iovec wants a mutable pointer; writev only reads through it.
    if (!piece.empty()) vectors.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
  }
  std::size_t first = 0;
  while (first < vectors.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
    const ssize_t written = writev(STDOUT_FILENO, vectors.data() + first, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    auto remaining = static_cast<std::size_t>(written);
    while (first < vectors.size() && remaining >= vectors[first].iov_len) {
      remaining -= vectors[first].iov_len;
      ++first;
    }
    if (remaining > 0) {
      vectors[first].iov_base = static_cast<std::uint8_t*>(vectors[first].iov_base) + remaining;
      vectors[first].iov_len -= remaining;
    }
  }
  return true;
}

}  // namespace zarvok
