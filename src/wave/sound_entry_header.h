// The archive's private header in front of every sound entry's audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "util/coding.h"

namespace zarvok {

inline constexpr std::size_t kSoundEntryHeaderSize = 2096;
inline constexpr std::uint8_t kSoundMarker = 0x01;

// The three fields of the private header that the WAVE file is built from.
struct SoundEntryHeader {
  std::uint32_t sample_rate = 0;
  std::uint8_t channel_count = 0;
  std::uint32_t audio_length = 0;
};

// True when the data are non-empty and begin with the sound marker.
bool StartsWithSoundMarker(ByteSpan data);

// Reads the header fields; nullopt when the data are shorter than the header.
std::optional<SoundEntryHeader> ReadSoundEntryHeader(ByteSpan entry_data);

}  // namespace zarvok
