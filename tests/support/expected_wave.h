// The bytes that the tool writes for one sound entry, as one buffer: the
// layout of wave/sound_file.h applied to an entry held whole in memory.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "util/coding.h"
#include "wave/sound_entry_header.h"
#include "wave/sound_file.h"
#include "wave/wave_header.h"

namespace zarvok::testing {

// What a sound entry becomes: a WAVE header (absent for channel counts other
// than 1 and 2) followed by the audio bytes, borrowed from the entry data.
struct SoundFile {
  WaveHeader header{};
  bool has_header = false;
  ByteSpan audio;
  SoundFileFault fault = SoundFileFault::kNone;
  SoundEntryHeader fields;  // as read from the private header

  // The pieces to write, in order: header (possibly empty) and audio.
  std::array<ByteSpan, 2> Pieces() const {
    return {has_header ? ByteSpan(header) : ByteSpan(), audio};
  }
};

// Lays out the file for `entry_data`, which begin with the private header.
// Never reads beyond the entry data: audio cut short is written as far as it
// goes, with the header's sizes set to match.
inline SoundFile ComposeSoundFile(ByteSpan entry_data) {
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

inline std::vector<std::uint8_t> SoundFileBytes(const SoundFile& file) {
  std::vector<std::uint8_t> bytes;
  for (ByteSpan piece : file.Pieces()) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

inline std::vector<std::uint8_t> ExpectedFileFor(ByteSpan entry_data) {
  return SoundFileBytes(ComposeSoundFile(entry_data));
}

}  // namespace zarvok::testing
