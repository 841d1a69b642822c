#include "wave/channel_profile.h"

namespace zarvok {

const ChannelProfile* FindChannelProfile(std::uint8_t channel_count) {
  if (channel_count == kStereoProfile.channels) return &kStereoProfile;
  if (channel_count == kMonoProfile.channels) return &kMonoProfile;
  return nullptr;
}

}  // namespace zarvok
