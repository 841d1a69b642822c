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

SoundFile ComposeSoundFile(ByteSpan entry_data) {
  SoundFile file;
  std::optional<SoundEntryHeader> fields = ReadSoundEntryHeader(entry_data);
  if (!fields) {
    file.fault = SoundFileFault::kShorterThanHeader;
    return file;
  }
  file.fields = *fields;
  ByteSpan after_header = entry_data.subspan(kSoundEntryHeaderSize);
  std::size_t audio_length = std::min<std::size_t>(fields->audio_length, after_header.size());
  if (audio_length < fields->audio_length) {
    file.fault = SoundFileFault::kAudioCutShort;
  }
  file.audio = after_header.first(audio_length);

  const ChannelProfile* profile = FindChannelProfile(fields->channel_count);
  if (profile == nullptr) return file;

  // Entry sizes are 32-bit in the archive, so both values fit.
  auto length32 = static_cast<std::uint32_t>(audio_length);
  auto riff_size = static_cast<std::uint32_t>(entry_data.size() - kRiffPreambleSize);
  file.header = BuildWaveHeader(*profile, fields->sample_rate, length32, riff_size);
  file.has_header = true;
  return file;
}

}  // namespace zarvok
