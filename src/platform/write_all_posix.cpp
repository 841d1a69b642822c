/*
 * Lists the pieces as iovecs that point at the caller's bytes, then moves `first` along them as
 * writev takes them.
 */
#include "platform/write_all_posix.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

namespace zarvok {

bool WriteAll(int fd, std::span<const ByteSpan> pieces, int* error) {
  std::vector<iovec> vectors;
  for (const ByteSpan& piece : pieces) {
    if (piece.empty()) continue;
    // iovec wants a mutable pointer; writev only reads through it.
    vectors.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
  }
  std::size_t first = 0;
  while (first < vectors.size()) {
    // writev refuses more than IOV_MAX vectors in a call, so longer lists go out in several.
    int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
    ssize_t written = writev(fd, vectors.data() + first, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    auto remaining = static_cast<std::size_t>(written);
    // Passes the vectors written whole, then trims the one cut short: with lengths 4 and 6 and 7
    // bytes written, the second goes on 3 bytes in with 3 left.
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
