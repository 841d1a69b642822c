// The lines of --list: one per sound entry, one per entry passed over, one
// total per archive. Fields are separated by tabs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "wave/sound_file.h"

namespace zarvok {

// Seconds of audio at the profile's byte rate, as the header's frame count
// assumes; negative when the channel count has no profile.
double AudioSeconds(std::uint8_t channel_count, std::size_t audio_bytes);

// "OUTPUT-NAME  CHANNELS  RATE  AUDIO-BYTES  SECONDS" (seconds "-" without a profile).
std::string SoundLine(std::string_view output_name, std::uint8_t channel_count,
                      std::uint32_t sample_rate, std::size_t audio_bytes);

// "NAME  passed over: REASON".
std::string PassedOverLine(std::string_view name, std::string_view reason);

// "ARCHIVE  N sound entries  B audio bytes  S s".
std::string TotalLine(std::string_view archive, std::uint64_t sounds, std::uint64_t audio_bytes,
                      double seconds);

}  // namespace zarvok
