// The bytes that the tool writes for one sound entry, as one buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "wave/sound_file.h"

namespace zarvok::testing {

inline std::vector<std::uint8_t> SoundFileBytes(const SoundFile& file) {
  std::vector<std::uint8_t> bytes;
  for (ByteSpan piece : file.Pieces()) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

inline std::vector<std::uint8_t> ExpectedFileFor(ByteSpan entry_data) {
  const SoundFile file = ComposeSoundFile(entry_data);
  return SoundFileBytes(file);
}

}  // namespace zarvok::testing
