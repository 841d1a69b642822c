// A small Microsoft ADPCM encoder: 512 samples per block and channel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zarvok::samplekit {

inline constexpr std::size_t kAdpcmSamplesPerBlock = 512;

// Bytes of one block for the given channel count (262 mono, 524 stereo).
std::size_t AdpcmBlockSize(int channels);

// Encodes interleaved 16-bit samples; the last block is padded with silence.
std::vector<std::uint8_t> EncodeMsAdpcm(std::span<const std::int16_t> interleaved, int channels);

}  // namespace zarvok::samplekit
