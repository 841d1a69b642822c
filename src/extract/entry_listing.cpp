/*
 * Turns counts, sizes and names into finished lines of text and returns them; printing is left to
 * the caller. The line builders pass names through the printable helpers first and share one
 * two-decimal format for seconds.
 */
#include "extract/entry_listing.h"

#include <cstdio>

#include "extract/printable.h"
#include "wave/adpcm_decoder.h"
#include "wave/channel_profile.h"

namespace zarvok {
namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", seconds);
  return text;
}

}  // namespace

std::optional<double> AudioSeconds(std::uint8_t channel_count, std::uint32_t sample_rate,
                                   std::uint64_t audio_bytes) {
  // Both tests must come before the division: a rate of 0 has no duration, nor has a channel count
  // without a profile. For example, 44100 frames at a rate of 22050 give 2.0, which SoundLine
  // shows as "2.00".
  if (FindChannelProfile(channel_count) == nullptr || sample_rate == 0) return std::nullopt;
  return static_cast<double>(AdpcmFrameCount(channel_count, audio_bytes)) / sample_rate;
}

std::string SoundLine(std::string_view output_name, std::uint8_t channel_count,
                      std::uint32_t sample_rate, std::uint64_t audio_bytes) {
  const std::optional<double> seconds = AudioSeconds(channel_count, sample_rate, audio_bytes);
  std::string line = Printable(output_name);
  // Keep a std::to_string beside each '\t': a tab character added to a bare number would be
  // integer arithmetic, not text.
  line += '\t' + std::to_string(channel_count) + '\t' + std::to_string(sample_rate) + '\t' +
          std::to_string(audio_bytes) + '\t' + (seconds ? Seconds(*seconds) : "-");
  return line;
}

std::string PassedOverLine(std::string_view name, std::string_view reason) {
  std::string line = Printable(name);
  line += "\tpassed over: ";
  line += reason;
  return line;
}

std::string TotalLine(std::string_view archive, std::uint64_t sounds, std::uint64_t audio_bytes,
                      double seconds) {
  std::string line = PrintablePath(archive);
  line += '\t' + std::to_string(sounds) + " sound entries\t" + std::to_string(audio_bytes) +
          " audio bytes\t" + Seconds(seconds) + " s";
  return line;
}

}  // namespace zarvok
