/*
 * Takes fields from fixed offsets in the private header; the marker test is separate, and
 * ReadSoundEntryHeader does not make it.
 */
#include "wave/sound_entry_header.h"

namespace zarvok {
namespace {

constexpr std::size_t kSampleRateOffset = 8;
constexpr std::size_t kChannelCountOffset = 12;
constexpr std::size_t kAudioLengthOffset = 48;

}  // namespace

bool StartsWithSoundMarker(ByteSpan data) { return !data.empty() && data[0] == kSoundMarker; }

std::optional<SoundEntryHeader> ReadSoundEntryHeader(ByteSpan entry_data) {
  // Covers every read below: the last field ends at byte 52 of the 2,096.
  if (entry_data.size() < kSoundEntryHeaderSize) return std::nullopt;
  SoundEntryHeader header;
  header.sample_rate = DecodeFixed32(entry_data.data() + kSampleRateOffset);
  header.channel_count = entry_data[kChannelCountOffset];
  header.audio_length = DecodeFixed32(entry_data.data() + kAudioLengthOffset);
  return header;
}

}  // namespace zarvok
