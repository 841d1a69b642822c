/*
 * Streams one sound entry into a file, either as stored audio behind a header or decoded to 16-bit
 * PCM. The layout is planned from the entry's first bytes, then pieces go from EntryBytes through
 * an AudioSink to FileAudioOutput, which appends them to the output file. The input is drained
 * before the result is judged, so damaged data outranks a disk failure. Commit comes only after
 * both checks pass, and lines about the sound's own faults come only once the file is placed.
 */
#include "extract/sound_writer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "wave/adpcm_decoder.h"
#include "wave/audio_sink.h"
#include "wave/pcm_wave_header.h"
#include "words/fault_words.h"

namespace zarvok {

namespace {

constexpr unsigned kPcmBytesPerSample = 2;

// The sound's file as the audio's output: the disk's answer is kept, and a
// block decoded as silence is counted and named.
class FileAudioOutput : public AudioOutput {
 public:
  FileAudioOutput(OutputFile* file, const Reporter& reporter, std::string_view entry,
                  SoundWrite* write)
      : file_(file), reporter_(reporter), entry_(entry), write_(write) {}

  // Each call overwrites status_, so a failure lasts only while no later write follows it. The
  // copy loop keeps to this by stopping at the first false and skipping Finish.
  bool Write(std::span<const ByteSpan> pieces) override {
    status_ = file_->Append(pieces);
    return status_.ok();
  }

  void DamagedBlock(const AdpcmFault& fault) override {
    ++write_->damaged_blocks;
    reporter_.Report(entry_, BadPredictorWords(fault));
  }

  const Status& status() const { return status_; }

 private:
  // The pointers and references here are borrowed: the file, the reporter and the result must
  // outlive this object.
  OutputFile* file_;
  const Reporter& reporter_;
  std::string_view entry_;
  SoundWrite* write_;
  Status status_;
};

}  // namespace

SoundWrite WriteSoundStream(EntryBytes& bytes, const SoundTarget& target, const Reporter& reporter,
                            std::string_view entry) {
  SoundWrite write;
  const ByteSpan head = bytes.Head(kSoundEntryHeaderSize);
  const SoundLayout layout = PlanSoundFile(head, bytes.size());
  if (layout.fault == SoundFileFault::kShorterThanHeader) {
    // A head that is too short may itself come from data that failed to inflate. Draining first
    // settles which it is, and damage returns without a line because the caller names it.
    bytes.Drain();
    if (bytes.damaged()) {
      write.outcome = SoundWriteOutcome::kDamagedData;
      return write;
    }
    reporter.Report(entry, SoundFaultWords(layout, bytes.size()) + "; nothing written");
    write.outcome = SoundWriteOutcome::kShorterThanHeader;
    return write;
  }
  // Without a profile there is nothing to decode: the bare audio either way.
  const bool pcm = target.format == SoundFormat::kPcm && layout.has_header;
  const unsigned channels = layout.fields.channel_count;
  // The header goes out before any audio, so the decoded size is worked out from the frame count
  // in advance: 1000 stereo frames make 1000 * 2 * 2 = 4000 bytes.
  const std::uint64_t pcm_size =
      pcm ? AdpcmFrameCount(channels, layout.audio_length) * kPcmBytesPerSample * channels : 0;
  const PcmWaveHeader pcm_header = pcm ? BuildPcmWaveHeader(static_cast<std::uint16_t>(channels),
                                                            layout.fields.sample_rate, pcm_size)
                                       : PcmWaveHeader{};

  Status status;
  std::unique_ptr<OutputFile> out = target.directory.CreateFile(target.file_name, &status);
  if (out) {
    out->SetExisting(target.existing);
    FileAudioOutput output(out.get(), reporter, entry, &write);
    AudioSink sink(&output, pcm, channels);
    if (pcm) {
      sink.SetHeader(pcm_header);
    } else if (layout.has_header) {
      sink.SetHeader(layout.header);
    }
    bool ok = true;
    std::uint64_t remaining = layout.audio_length;
    for (ByteSpan piece = bytes.Next(); !piece.empty() && ok; piece = bytes.Next()) {
      // Bytes past the planned audio are read but not written: with 100 remaining, a piece of 4096
      // gives 100 and later pieces give 0. The minimum is taken in 64 bits and never exceeds
      // piece.size(), so the cast loses nothing.
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), remaining));
      remaining -= take;
      if (take > 0) ok = sink.Put(piece.first(take));
    }
    if (ok) sink.Finish();
    // Read after Finish, so that a failure in a write made there counts too.
    status = output.status();
  }
  // Runs even when the file could not be created or a write failed, since damage may lie in the
  // part not yet read.
  bytes.Drain();
  // Inflated bytes that were not the whole entry: the file is not kept.
  if (bytes.damaged()) {
    write.outcome = SoundWriteOutcome::kDamagedData;
    return write;
  }
  CommitOutcome committed = CommitOutcome::kPlaced;
  if (status.ok()) status = out->Commit(target.modification_time, &committed);
  if (!status.ok()) {
    std::string words = WriteFailureWords(target.shown_path, status);
    if (status.kind() == Status::Kind::kBeingRead && !target.over_input_advice.empty()) {
      words += "; ";
      words += target.over_input_advice;
    }
    reporter.Report(entry, words);
    write.outcome = SoundWriteOutcome::kNotWritten;
    return write;
  }
  // The existing file stays, so bytes remains 0 and the faults below, which describe a written
  // file, are not reported.
  if (committed == CommitOutcome::kKept) {
    write.outcome = SoundWriteOutcome::kKept;
    return write;
  }
  write.bytes = pcm ? kPcmWaveHeaderSize + pcm_size
                    : (layout.has_header ? kWaveHeaderSize : 0) + layout.audio_length;
  if (pcm && !PcmSampleRateFits(static_cast<std::uint16_t>(channels), layout.fields.sample_rate)) {
    write.sample_rate_unfit = true;
    reporter.Report(entry, UnfitSampleRateWords(layout.fields.sample_rate));
  }
  if (layout.fault == SoundFileFault::kAudioCutShort) {
    write.audio_cut_short = true;
    reporter.Report(entry, SoundFaultWords(layout, bytes.size()) + "; wrote those");
  }
  return write;
}

SoundWrite WriteSoundEntry(ByteSpan entry_data, const SoundTarget& target, const Reporter& reporter,
                           std::string_view entry) {
  EntryBytes bytes(entry_data);
  return WriteSoundStream(bytes, target, reporter, entry);
}

}  // namespace zarvok
