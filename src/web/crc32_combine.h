// The CRC-32 of two pieces one after the other from the CRC-32 of each, in
// a time that grows with the log of the second's length: the page's ZIP
// takes a sound file's CRC-32 from that of the audio bytes, which the entry's
// check has already read, and of the header that was written before them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvok {

// The CRC-32 of A then B, given crc(A), crc(B) and B's length.
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::size_t second_length);

}  // namespace zarvok
