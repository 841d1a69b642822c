// The header values that depend on the channel count.
#pragma once

#include <cstdint>

namespace zarvok {

struct ChannelProfile {
  std::uint16_t channels;
  // Fixed per profile whatever the sample rate, as the archive's players expect.
  std::uint32_t avg_bytes_per_second;
  // Microsoft ADPCM block: per channel 7 header bytes and 255 bytes of samples.
  std::uint16_t block_align;
};

inline constexpr ChannelProfile kStereoProfile{2, 45133, 524};
inline constexpr ChannelProfile kMonoProfile{1, 22566, 262};

// The profile for a channel count, or nullptr for counts other than 1 and 2.
const ChannelProfile* FindChannelProfile(std::uint8_t channel_count);

}  // namespace zarvok
