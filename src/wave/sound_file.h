// Turning one sound entry's data into the file that is written for it.
#pragma once

#include <array>
#include <cstddef>

#include "util/coding.h"
#include "wave/sound_entry_header.h"
#include "wave/wave_header.h"

namespace zarvok {

enum class SoundFileFault {
  kNone,
  kShorterThanHeader,  // nothing can be written
  kAudioCutShort,      // fewer audio bytes than the header announces
};

// What a sound entry becomes: a WAVE header (absent for channel counts other
// than 1 and 2) followed by the audio bytes, borrowed from the entry data.
struct SoundFile {
  WaveHeader header{};
  bool has_header = false;
  ByteSpan audio;
  SoundFileFault fault = SoundFileFault::kNone;
  SoundEntryHeader fields;  // as read from the private header

  // The pieces to write, in order: header (possibly empty) and audio.
  std::array<ByteSpan, 2> Pieces() const;
};

// The file's layout from the entry's first bytes (its private header, or
// fewer when the entry is shorter) and the entry's size, for data that come
// piece by piece: the audio is the `audio_length` bytes after the header.
struct SoundLayout {
  WaveHeader header{};
  bool has_header = false;
  SoundFileFault fault = SoundFileFault::kNone;
  SoundEntryHeader fields;
  std::uint64_t audio_length = 0;  // present, at most the announced length
};
SoundLayout PlanSoundFile(ByteSpan head, std::uint64_t entry_size);

// Lays out the file for `entry_data`, which begin with the private header.
// Never reads beyond the entry data: audio cut short is written as far as it
// goes, with the header's sizes set to match.
SoundFile ComposeSoundFile(ByteSpan entry_data);

}  // namespace zarvok
