#include "wave/sound_file.h"

#include <algorithm>

#include "wave/channel_profile.h"
#include "wave/sound_entry_header.h"

namespace zarvok {
namespace {

constexpr std::uint32_t kRiffPreambleSize = 8;  // "RIFF" and the size field

}  // namespace

std::array<ByteSpan, 2> SoundFile::Pieces() const {
  ByteSpan header_bytes = has_header ? ByteSpan(header) : ByteSpan();
  return {header_bytes, audio};
}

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

SoundFile ComposeSoundFile(ByteSpan entry_data) {
  const SoundLayout layout = PlanSoundFile(entry_data, entry_data.size());
  SoundFile file;
  file.header = layout.header;
  file.has_header = layout.has_header;
  file.fault = layout.fault;
  file.fields = layout.fields;
  if (layout.fault != SoundFileFault::kShorterThanHeader) {
    file.audio = entry_data.subspan(kSoundEntryHeaderSize, layout.audio_length);
  }
  return file;
}

}  // namespace zarvok
