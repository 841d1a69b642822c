// Turning one sound entry's data into the file that is written for it.
#pragma once

#include <cstdint>

#include "util/coding.h"
#include "wave/sound_entry_header.h"
#include "wave/wave_header.h"

namespace zarvok {

enum class SoundFileFault {
  kNone,
  kShorterThanHeader,  // nothing can be written
  kAudioCutShort,      // fewer audio bytes than the header announces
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

}  // namespace zarvok
