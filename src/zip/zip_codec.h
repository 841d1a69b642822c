// The two pieces of compression work extraction needs, whichever library
// the build links (streaming inflate is zlib's on both; see inflater.h).
#pragma once

#include <cstdint>
#include <span>

#include "util/coding.h"

namespace zarvok {

// The CRC-32 that ZIP records for an entry's uncompressed data.
std::uint32_t Crc32(ByteSpan data);

// The CRC-32 of the bytes whose CRC-32 is `previous`, followed by `data`:
// chunk by chunk from 0, the same as Crc32 of them all.
std::uint32_t Crc32(std::uint32_t previous, ByteSpan data);

// Inflates raw deflate data; true only when the stream is whole and gives
// exactly `out.size()` bytes.
bool Inflate(ByteSpan compressed, std::span<std::uint8_t> out);

}  // namespace zarvok
