#include "extract/entry_listing.h"

#include <cstdio>

#include "wave/channel_profile.h"

namespace zarvok {
namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", seconds);
  return text;
}

}  // namespace

double AudioSeconds(std::uint8_t channel_count, std::size_t audio_bytes) {
  const ChannelProfile* profile = FindChannelProfile(channel_count);
  if (profile == nullptr) return -1;
  return static_cast<double>(audio_bytes) / profile->avg_bytes_per_second;
}

std::string SoundLine(std::string_view output_name, std::uint8_t channel_count,
                      std::uint32_t sample_rate, std::size_t audio_bytes) {
  const double seconds = AudioSeconds(channel_count, audio_bytes);
  std::string line(output_name);
  line += '\t' + std::to_string(channel_count) + '\t' + std::to_string(sample_rate) + '\t' +
          std::to_string(audio_bytes) + '\t' + (seconds < 0 ? "-" : Seconds(seconds));
  return line;
}

std::string PassedOverLine(std::string_view name, std::string_view reason) {
  std::string line(name);
  line += "\tpassed over: ";
  line += reason;
  return line;
}

std::string TotalLine(std::string_view archive, std::uint64_t sounds, std::uint64_t audio_bytes,
                      double seconds) {
  std::string line(archive);
  line += '\t' + std::to_string(sounds) + " sound entries\t" + std::to_string(audio_bytes) +
          " audio bytes\t" + Seconds(seconds) + " s";
  return line;
}

}  // namespace zarvok
