// The two pieces of compression work extraction needs, whichever library
// the build links.
#pragma once

#include <cstdint>
#include <span>

#include "util/coding.h"

namespace zarvok {

// The CRC-32 that ZIP records for an entry's uncompressed data.
std::uint32_t Crc32(ByteSpan data);

// Inflates raw deflate data; true only when the stream is whole and gives
// exactly `out.size()` bytes.
bool Inflate(ByteSpan compressed, std::span<std::uint8_t> out);

}  // namespace zarvok
