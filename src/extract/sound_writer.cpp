#include "extract/sound_writer.h"

#include <vector>

#include "wave/adpcm_decoder.h"
#include "wave/pcm_wave_header.h"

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

namespace {

// Decoded output is written in pieces of this size: memory stays the same
// whatever the length of the sound.
constexpr std::size_t kPcmChunkSize = std::size_t{256} << 10;
constexpr unsigned kPcmBytesPerSample = 2;

// The audio decoded to 16-bit PCM behind its 44-byte header; each damaged
// block is named and written as silence.
DiskStatus WritePcm(const SoundFile& file, const SoundTarget& target, const Reporter& reporter,
                    std::string_view entry, SoundWrite* write) {
  const unsigned channels = file.fields.channel_count;
  const std::uint64_t pcm_size =
      AdpcmFrameCount(channels, file.audio.size()) * kPcmBytesPerSample * channels;
  const PcmWaveHeader header =
      BuildPcmWaveHeader(static_cast<std::uint16_t>(channels), file.fields.sample_rate, pcm_size);
  DiskStatus status;
  std::unique_ptr<OutputFile> out = target.directory.CreateFile(target.file_name, &status);
  if (!out) return status;
  const ByteSpan header_piece(header);
  status = out->Append({&header_piece, 1});
  std::vector<std::uint8_t> chunk(kPcmChunkSize);
  AdpcmDecoder decoder(channels);
  ByteSpan audio = file.audio;
  while (status.ok) {
    const AdpcmDecodeResult decoded = decoder.Decode(audio, true, chunk);
    audio = audio.subspan(decoded.consumed);
    if (decoded.fault) {
      ++write->damaged_blocks;
      reporter.Report(entry, "block " + std::to_string(decoded.fault->block) +
                                 ": predictor index " + std::to_string(decoded.fault->predictor) +
                                 " is not valid");
    }
    if (decoded.produced == 0 && decoded.consumed == 0) break;
    const ByteSpan piece(chunk.data(), decoded.produced);
    status = out->Append({&piece, 1});
  }
  if (!status.ok) return status;
  write->bytes = header.size() + pcm_size;
  return out->Commit(target.modification_time);
}

}  // namespace

SoundWrite WriteSoundEntry(ByteSpan entry_data, const SoundTarget& target, const Reporter& reporter,
                           std::string_view entry) {
  SoundWrite write;
  const SoundFile file = ComposeSoundFile(entry_data);
  if (file.fault == SoundFileFault::kShorterThanHeader) {
    reporter.Report(entry, Describe(file, entry_data.size()) + "; nothing written");
    write.outcome = SoundWriteOutcome::kShorterThanHeader;
    return write;
  }
  // Without a profile there is nothing to decode: the bare audio either way.
  const bool pcm = target.format == SoundFormat::kPcm && file.has_header;
  const std::array<ByteSpan, 2> pieces = file.Pieces();
  const DiskStatus status =
      pcm ? WritePcm(file, target, reporter, entry, &write)
          : WriteWholeFile(target.directory, target.file_name, pieces, target.modification_time);
  if (!status.ok) {
    reporter.Report(entry, DescribeWriteFailure(target.shown_path, status));
    write.outcome = SoundWriteOutcome::kNotWritten;
    return write;
  }
  if (!pcm) {
    for (ByteSpan piece : pieces) write.bytes += piece.size();
  }
  if (file.fault == SoundFileFault::kAudioCutShort) {
    write.audio_cut_short = true;
    reporter.Report(entry, Describe(file, entry_data.size()) + "; wrote those");
  }
  return write;
}

}  // namespace zarvok
