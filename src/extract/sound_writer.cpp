#include "extract/sound_writer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "wave/adpcm_decoder.h"
#include "wave/pcm_wave_header.h"

namespace zarvok {

std::string Describe(const SoundLayout& layout, std::uint64_t entry_size) {
  switch (layout.fault) {
    case SoundFileFault::kNone:
      return {};
    case SoundFileFault::kShorterThanHeader:
      return "sound entry of " + std::to_string(entry_size) + " bytes is shorter than its header";
    case SoundFileFault::kAudioCutShort:
      return "audio cut short: " + std::to_string(layout.audio_length) + " of " +
             std::to_string(layout.fields.audio_length) + " bytes present";
  }
  return {};
}

std::string DescribeWriteFailure(std::string_view path, const DiskStatus& status) {
  if (status.link_in_the_way) return std::string(path) + " is a symbolic link; passed over";
  return "cannot write " + std::string(path) + ": " + status.error;
}

namespace {

constexpr unsigned kPcmBytesPerSample = 2;
// Decoded output is written in pieces of this size: memory stays the same
// whatever the length of the sound.
constexpr std::size_t kPcmChunkSize = std::size_t{256} << 10;

// Where the audio goes: into the file as it is, or decoded to PCM. A piece
// may end inside an ADPCM block; that part waits for the next piece.
class AudioSink {
 public:
  AudioSink(OutputFile* out, bool pcm, unsigned channels, const Reporter& reporter,
            std::string_view entry, SoundWrite* write)
      : out_(out),
        pcm_(pcm),
        decoder_(channels),
        block_size_(AdpcmBlockSize(channels)),
        reporter_(reporter),
        entry_(entry),
        write_(write) {
    if (pcm_) decoded_.resize(kPcmChunkSize);
  }

  // The file's header goes out with the first audio piece, in one call.
  void SetHeader(ByteSpan header) { header_ = header; }

  DiskStatus Put(ByteSpan audio) {
    if (!pcm_) return Append(audio);
    // Finish the block that the last piece began.
    if (!carry_.empty()) {
      const std::size_t take = std::min(block_size_ - carry_.size(), audio.size());
      carry_.insert(carry_.end(), audio.begin(), audio.begin() + static_cast<long>(take));
      audio = audio.subspan(take);
      if (carry_.size() < block_size_) return DiskStatus::Ok();
      DiskStatus status = Decode(carry_, false);
      carry_.clear();
      if (!status.ok) return status;
    }
    const std::size_t whole = audio.size() / block_size_ * block_size_;
    DiskStatus status = Decode(audio.first(whole), false);
    carry_.assign(audio.begin() + static_cast<long>(whole), audio.end());
    return status;
  }

  // The audio's end: a short last block decodes as far as its bytes go.
  DiskStatus Finish() {
    DiskStatus status = pcm_ ? Decode(carry_, true) : DiskStatus::Ok();
    if (status.ok && !header_.empty()) status = Append({});
    return status;
  }

 private:
  DiskStatus Append(ByteSpan piece) {
    const ByteSpan pieces[2] = {header_, piece};
    header_ = {};
    return out_->Append(pieces);
  }

  DiskStatus Decode(ByteSpan input, bool ends) {
    while (!input.empty()) {
      const AdpcmDecodeResult decoded = decoder_.Decode(input, ends, decoded_);
      input = input.subspan(decoded.consumed);
      if (decoded.fault) {
        ++write_->damaged_blocks;
        reporter_.Report(entry_, "block " + std::to_string(decoded.fault->block) +
                                     ": predictor index " +
                                     std::to_string(decoded.fault->predictor) + " is not valid");
      }
      if (decoded.produced == 0 && decoded.consumed == 0) break;
      DiskStatus status = Append({decoded_.data(), decoded.produced});
      if (!status.ok) return status;
    }
    return DiskStatus::Ok();
  }

  OutputFile* out_;
  bool pcm_;
  AdpcmDecoder decoder_;
  std::size_t block_size_;
  const Reporter& reporter_;
  std::string_view entry_;
  SoundWrite* write_;
  ByteSpan header_;
  std::vector<std::uint8_t> carry_;
  std::vector<std::uint8_t> decoded_;
};

}  // namespace

SoundWrite WriteSoundStream(EntryBytes& bytes, const SoundTarget& target, const Reporter& reporter,
                            std::string_view entry) {
  SoundWrite write;
  const ByteSpan head = bytes.Head(kSoundEntryHeaderSize);
  const SoundLayout layout = PlanSoundFile(head, bytes.size());
  if (layout.fault == SoundFileFault::kShorterThanHeader) {
    bytes.Drain();
    if (bytes.damaged()) {
      write.outcome = SoundWriteOutcome::kDamagedData;
      return write;
    }
    reporter.Report(entry, Describe(layout, bytes.size()) + "; nothing written");
    write.outcome = SoundWriteOutcome::kShorterThanHeader;
    return write;
  }
  // Without a profile there is nothing to decode: the bare audio either way.
  const bool pcm = target.format == SoundFormat::kPcm && layout.has_header;
  const unsigned channels = layout.fields.channel_count;
  const std::uint64_t pcm_size =
      pcm ? AdpcmFrameCount(channels, layout.audio_length) * kPcmBytesPerSample * channels : 0;
  const PcmWaveHeader pcm_header = pcm ? BuildPcmWaveHeader(static_cast<std::uint16_t>(channels),
                                                            layout.fields.sample_rate, pcm_size)
                                       : PcmWaveHeader{};

  DiskStatus status;
  std::unique_ptr<OutputFile> out = target.directory.CreateFile(target.file_name, &status);
  if (out) {
    out->SetExisting(target.existing);
    AudioSink sink(out.get(), pcm, channels, reporter, entry, &write);
    if (pcm) {
      sink.SetHeader(pcm_header);
    } else if (layout.has_header) {
      sink.SetHeader(layout.header);
    }
    std::uint64_t remaining = layout.audio_length;
    for (ByteSpan piece = bytes.Next(); !piece.empty() && status.ok; piece = bytes.Next()) {
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), remaining));
      remaining -= take;
      if (take > 0) status = sink.Put(piece.first(take));
    }
    if (status.ok) status = sink.Finish();
  }
  bytes.Drain();
  // Inflated bytes that were not the whole entry: the file is not kept.
  if (bytes.damaged()) {
    write.outcome = SoundWriteOutcome::kDamagedData;
    return write;
  }
  if (status.ok) status = out->Commit(target.modification_time);
  if (!status.ok) {
    reporter.Report(entry, DescribeWriteFailure(target.shown_path, status));
    write.outcome = SoundWriteOutcome::kNotWritten;
    return write;
  }
  if (status.kept) {
    write.outcome = SoundWriteOutcome::kKept;
    return write;
  }
  write.bytes = pcm ? kPcmWaveHeaderSize + pcm_size
                    : (layout.has_header ? kWaveHeaderSize : 0) + layout.audio_length;
  if (layout.fault == SoundFileFault::kAudioCutShort) {
    write.audio_cut_short = true;
    reporter.Report(entry, Describe(layout, bytes.size()) + "; wrote those");
  }
  return write;
}

SoundWrite WriteSoundEntry(ByteSpan entry_data, const SoundTarget& target, const Reporter& reporter,
                           std::string_view entry) {
  EntryBytes bytes(entry_data);
  return WriteSoundStream(bytes, target, reporter, entry);
}

}  // namespace zarvok
