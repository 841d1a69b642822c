#include "wave/sound_file.h"

#include <algorithm>

#include "wave/channel_profile.h"
#include "wave/sound_entry_header.h"

namespace zarvok {
namespace {

constexpr std::uint32_t kRiffPreambleSize = 8;  // "RIFF" and the size field

}  // namespace

SoundLayout PlanSoundFile(ByteSpan head, std::uint64_t entry_size) {
  SoundLayout layout;
  std::optional<SoundEntryHeader> fields = ReadSoundEntryHeader(head);
  if (!fields || entry_size < kSoundEntryHeaderSize) {
    layout.fault = SoundFileFault::kShorterThanHeader;
    return layout;
  }
  layout.fields = *fields;
  const std::uint64_t after_header = entry_size - kSoundEntryHeaderSize;
  layout.audio_length = std::min<std::uint64_t>(fields->audio_length, after_header);
  if (layout.audio_length < fields->audio_length) layout.fault = SoundFileFault::kAudioCutShort;

  const ChannelProfile* profile = FindChannelProfile(fields->channel_count);
  if (profile == nullptr) return layout;
  // The audio length fits, being at most the header's own 32-bit field; an
  // entry past 4 GiB gives the largest RIFF size rather than a wrapped one.
  const auto length32 = static_cast<std::uint32_t>(layout.audio_length);
  const auto riff_size = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(entry_size - kRiffPreambleSize, 0xFFFFFFFFU));
  layout.header = BuildWaveHeader(*profile, fields->sample_rate, length32, riff_size);
  layout.has_header = true;
  return layout;
}

}  // namespace zarvok
