#include "wave/channel_profile.h"

#include <algorithm>
#include <limits>

namespace zarvok {

const ChannelProfile* FindChannelProfile(std::uint8_t channel_count) {
  if (channel_count == kStereoProfile.channels) return &kStereoProfile;
  if (channel_count == kMonoProfile.channels) return &kMonoProfile;
  return nullptr;
}

std::uint32_t AverageBytesPerSecond(const ChannelProfile& profile, std::uint32_t sample_rate) {
  // In 64 bits: a stereo rate past 4.19 GHz gives more than 32 bits hold.
  const std::uint64_t bytes =
      std::uint64_t{sample_rate} * profile.block_align / kAdpcmSamplesPerBlock;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace zarvok
