// Inflating a small entry in one call into one buffer: for entries of a few
// hundred KiB this is faster than inflating piece by piece, and the buffer's
// size is bounded by the limit, not by what the archive says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "util/coding.h"

namespace zarvok {

// The largest declared size inflated whole; larger entries go piece by piece.
inline constexpr std::uint64_t kWholeInflateLimit = std::uint64_t{1} << 20;

// When `declared_size` is at most kWholeInflateLimit, inflates `compressed`
// into `buffer` (grown to at most the limit) and returns the bytes, which
// are exactly the declared size. Returns nothing (an empty optional) when the
// entry is larger, or when its data do not inflate whole to exactly that
// size: the caller then inflates it piece by piece to learn where it fails.
std::optional<ByteSpan> InflateWhole(ByteSpan compressed, std::uint64_t declared_size,
                                     std::vector<std::uint8_t>* buffer);

}  // namespace zarvok
