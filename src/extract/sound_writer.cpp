#include "extract/sound_writer.h"

namespace zarvok {

std::string Describe(const SoundFile& file, std::size_t entry_size) {
  switch (file.fault) {
    case SoundFileFault::kNone:
      return {};
    case SoundFileFault::kShorterThanHeader:
      return "sound entry of " + std::to_string(entry_size) + " bytes is shorter than its header";
    case SoundFileFault::kAudioCutShort:
      return "audio cut short: " + std::to_string(file.audio.size()) + " of " +
             std::to_string(file.fields.audio_length) + " bytes present";
  }
  return {};
}

SoundWrite WriteSoundEntry(ByteSpan entry_data, const std::string& path,
                           std::optional<std::int64_t> modification_time, DiskInterface& disk,
                           const Reporter& reporter, std::string_view entry) {
  SoundWrite write;
  const SoundFile file = ComposeSoundFile(entry_data);
  if (file.fault == SoundFileFault::kShorterThanHeader) {
    reporter.Report(entry, Describe(file, entry_data.size()) + "; nothing written");
    write.outcome = SoundWriteOutcome::kShorterThanHeader;
    return write;
  }
  const std::array<ByteSpan, 2> pieces = file.Pieces();
  const DiskStatus status = disk.WriteFile(path, pieces, modification_time);
  if (!status.ok) {
    reporter.Report(entry, "cannot write " + path + ": " + status.error);
    write.outcome = SoundWriteOutcome::kNotWritten;
    return write;
  }
  for (ByteSpan piece : pieces) write.bytes += piece.size();
  if (file.fault == SoundFileFault::kAudioCutShort) {
    write.audio_cut_short = true;
    reporter.Report(entry, Describe(file, entry_data.size()) + "; wrote those");
  }
  return write;
}

}  // namespace zarvok
