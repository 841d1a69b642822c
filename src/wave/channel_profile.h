// The header values that depend on the channel count.
#pragma once

#include <cstdint>

namespace zarvok {

struct ChannelProfile {
  std::uint16_t channels;
  // Microsoft ADPCM block: per channel 7 header bytes and 255 bytes of samples.
  std::uint16_t block_align;
};

inline constexpr ChannelProfile kStereoProfile{2, 524};
inline constexpr ChannelProfile kMonoProfile{1, 262};

// Samples per channel in each block.
inline constexpr std::uint32_t kAdpcmSamplesPerBlock = 512;

// The profile for a channel count, or nullptr for counts other than 1 and 2.
const ChannelProfile* FindChannelProfile(std::uint8_t channel_count);

// The bytes per second of audio at `sample_rate`: the rate times the block
// size over the samples per block, rounded down (22,566 mono and 45,133
// stereo at 44,100 Hz), and at most the largest 32-bit value.
std::uint32_t AverageBytesPerSecond(const ChannelProfile& profile, std::uint32_t sample_rate);

}  // namespace zarvok
