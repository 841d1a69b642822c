// The 44-byte RIFF/WAVE header in front of 16-bit PCM samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zarvok {

inline constexpr std::size_t kPcmWaveHeaderSize = 44;

using PcmWaveHeader = std::array<std::uint8_t, kPcmWaveHeaderSize>;

// The header declaring `data_size` bytes of interleaved 16-bit samples
// (format 1). A value too large for its field (the RIFF and data sizes,
// the byte rate, the block align) is written as the field's largest value
// rather than wrapped: a reader then goes on to the end of the file instead
// of stopping early.
PcmWaveHeader BuildPcmWaveHeader(std::uint16_t channels, std::uint32_t sample_rate,
                                 std::uint64_t data_size);

// True when readers take `sample_rate` in such a header: it is not 0, and
// the byte rate (rate times 2 bytes times `channels`) fits its 32-bit field.
// The header of another rate is written all the same, its byte rate capped.
bool PcmSampleRateFits(std::uint16_t channels, std::uint32_t sample_rate);

}  // namespace zarvok
