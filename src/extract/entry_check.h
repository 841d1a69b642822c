// What --test finds in one entry's bytes: everything extraction would read,
// checked, and nothing written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extract/entry_bytes.h"
#include "wave/sound_file.h"

namespace zarvok {

enum class CheckProblemKind {
  kDamaged,      // the sound's header, its audio or its compressed data
  kCrcMismatch,  // the bytes are not those the archive recorded
};

struct CheckProblem {
  CheckProblemKind kind;
  std::string what;  // the words of its line
};

struct EntryCheck {
  bool sound = false;
  SoundLayout layout;  // a sound's header fields and audio length
  std::vector<CheckProblem> problems;
};

// Reads every byte of the entry (`bytes` keeps their CRC-32 as they pass)
// and checks it against `recorded_crc32` (none for an entry whose bytes are
// not all there). Of a sound entry it also checks
// the private header's lengths against the entry size and, for one or two
// channels, every ADPCM block: its predictor indexes, and that the audio is
// whole blocks or ends in a block that holds at least its header. Deflated
// data that do not inflate whole give that problem alone.
EntryCheck CheckEntryBytes(EntryBytes& bytes, std::optional<std::uint32_t> recorded_crc32);

}  // namespace zarvok
