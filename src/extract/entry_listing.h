// The lines of --list: one per sound entry, one per entry passed over, one
// total per archive. Fields are separated by tabs; names are shown printable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvok {

// Seconds of audio: the frames the audio bytes decode to over the sample
// rate; none when the channel count has no decoding or the rate is 0.
std::optional<double> AudioSeconds(std::uint8_t channel_count, std::uint32_t sample_rate,
                                   std::uint64_t audio_bytes);

// "OUTPUT-NAME  CHANNELS  RATE  AUDIO-BYTES  SECONDS" (seconds "-" when there
// are none).
std::string SoundLine(std::string_view output_name, std::uint8_t channel_count,
                      std::uint32_t sample_rate, std::uint64_t audio_bytes);

// "NAME  passed over: REASON".
std::string PassedOverLine(std::string_view name, std::string_view reason);

// "ARCHIVE  N sound entries  B audio bytes  S s".
std::string TotalLine(std::string_view archive, std::uint64_t sounds, std::uint64_t audio_bytes,
                      double seconds);

}  // namespace zarvok
