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

std::string DescribeWriteFailure(std::string_view path, const DiskStatus& status) {
  if (status.link_in_the_way) return std::string(path) + " is a symbolic link; passed over";
  return "cannot write " + std::string(path) + ": " + status.error;
}

SoundWrite WriteSoundEntry(ByteSpan entry_data, const SoundTarget& target, const Reporter& reporter,
                           std::string_view entry) {
  SoundWrite write;
  const SoundFile file = ComposeSoundFile(entry_data);
  if (file.fault == SoundFileFault::kShorterThanHeader) {
    reporter.Report(entry, Describe(file, entry_data.size()) + "; nothing written");
    write.outcome = SoundWriteOutcome::kShorterThanHeader;
    return write;
  }
  const std::array<ByteSpan, 2> pieces = file.Pieces();
  const DiskStatus status =
      WriteWholeFile(target.directory, target.file_name, pieces, target.modification_time);
  if (!status.ok) {
    reporter.Report(entry, DescribeWriteFailure(target.shown_path, status));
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
