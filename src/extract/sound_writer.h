// Writing one sound entry as its file: compose, write, report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "extract/entry_bytes.h"
#include "platform/disk_interface.h"
#include "util/coding.h"
#include "wave/sound_file.h"
#include "words/reporter.h"

namespace zarvok {

enum class SoundWriteOutcome {
  kWritten,            // possibly with its audio cut short
  kShorterThanHeader,  // nothing written
  kNotWritten,         // the disk refused it
  kDamagedData,        // deflated data that did not inflate whole; nothing kept
  kKept,               // a file already at the name stays, as the target asked
};

struct SoundWrite {
  SoundWriteOutcome outcome = SoundWriteOutcome::kWritten;
  std::uint64_t bytes = 0;  // header and audio, when written
  bool audio_cut_short = false;
  std::uint64_t damaged_blocks = 0;  // decoded as silence (16-bit PCM only)
  bool sample_rate_unfit = false;    // a PCM header that readers refuse, written all the same

  // Written, but with damage that was named.
  bool Damaged() const { return audio_cut_short || damaged_blocks > 0 || sample_rate_unfit; }
};

enum class SoundFormat {
  kAdpcm,  // the audio as stored, behind a rebuilt header
  kPcm,    // decoded to 16-bit PCM
};

// Where a sound file goes: its directory, its name there, and the path that
// messages show.
struct SoundTarget {
  OutputDirectory& directory;
  std::string_view file_name;
  std::string_view shown_path;
  std::optional<std::int64_t> modification_time;
  SoundFormat format = SoundFormat::kAdpcm;
  ExistingFile existing = ExistingFile::kReplace;  // what becomes of a file already there
  // Added to the line when the file at the name is one being read.
  std::string_view over_input_advice{};
};

// Writes the sound file for `bytes` (which begin with the private header)
// whole or not at all, as they come, in bounded memory; deflated bytes that
// turn out damaged leave no file and no line (the caller names the damage).
SoundWrite WriteSoundStream(EntryBytes& bytes, const SoundTarget& target, const Reporter& reporter,
                            std::string_view entry);

// The same for bytes at hand; each fault gets one line through `reporter`,
// about `entry` (empty when the reporter's subject is the entry itself).
SoundWrite WriteSoundEntry(ByteSpan entry_data, const SoundTarget& target, const Reporter& reporter,
                           std::string_view entry);

}  // namespace zarvok
