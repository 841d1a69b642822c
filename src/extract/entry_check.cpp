#include "extract/entry_check.h"

#include <algorithm>
#include <cstdint>

#include "extract/sound_writer.h"
#include "wave/adpcm_decoder.h"
#include "words/fault_words.h"

namespace zarvok {
namespace {

// Looks at the predictor index of every block of one sound's audio, which
// comes in pieces that may end anywhere within a block.
class BlockScan {
 public:
  explicit BlockScan(unsigned channels)
      : channels_(channels), block_size_(AdpcmBlockSize(channels)) {}

  void Feed(ByteSpan piece) {
    if (block_size_ == 0) return;
    const std::uint64_t end = seen_ + piece.size();
    // The predictor indexes are the first `channels_` bytes of each block.
    while (next_ < end) {
      const std::uint8_t predictor = piece[static_cast<std::size_t>(next_ - seen_)];
      const std::uint64_t block = next_ / block_size_;
      if (!AdpcmPredictorValid(predictor) && block != last_bad_block_) {
        if (bad_blocks_ == 0) first_bad_ = {block, predictor};
        ++bad_blocks_;
        last_bad_block_ = block;
      }
      next_ = next_ % block_size_ + 1 < channels_ ? next_ + 1 : (block + 1) * block_size_;
    }
    seen_ = end;
  }

  // The problems of the blocks seen, the audio having ended; its last block
  // is judged only when the audio is all there (`whole`).
  void Finish(bool whole, std::vector<CheckProblem>* problems) const {
    if (block_size_ == 0) return;
    if (bad_blocks_ > 0) {
      problems->push_back(
          {CheckProblemKind::kDamaged, BadPredictorWords(first_bad_, bad_blocks_ - 1)});
    }
    const std::uint64_t last = seen_ % block_size_;
    const std::uint64_t header = kAdpcmBlockHeaderSizePerChannel * channels_;
    if (whole && last != 0 && last < header) {
      problems->push_back({CheckProblemKind::kDamaged, ShortLastBlockWords(last, header)});
    }
  }

 private:
  unsigned channels_;
  std::uint64_t block_size_;
  std::uint64_t seen_ = 0;  // audio bytes fed so far
  std::uint64_t next_ = 0;  // the next predictor index, as an offset in the audio
  std::uint64_t bad_blocks_ = 0;
  std::uint64_t last_bad_block_ = UINT64_MAX;
  AdpcmFault first_bad_{0, 0};  // once there are bad blocks
};

}  // namespace

EntryCheck CheckEntryBytes(EntryBytes& bytes, std::optional<std::uint32_t> recorded_crc32) {
  EntryCheck check;
  check.sound = StartsWithSoundMarker(bytes.Front());
  if (check.sound) {
    check.layout = PlanSoundFile(bytes.Head(kSoundEntryHeaderSize), bytes.size());
    const SoundLayout& layout = check.layout;
    if (layout.fault == SoundFileFault::kShorterThanHeader) {
      check.problems.push_back({CheckProblemKind::kDamaged, SoundFaultWords(layout, bytes.size())});
    } else {
      BlockScan scan(layout.fields.channel_count);
      std::uint64_t remaining = layout.audio_length;
      for (ByteSpan piece = bytes.Next(); !piece.empty(); piece = bytes.Next()) {
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), remaining));
        remaining -= take;
        scan.Feed(piece.first(take));
      }
      if (layout.fault == SoundFileFault::kAudioCutShort) {
        check.problems.push_back(
            {CheckProblemKind::kDamaged, SoundFaultWords(layout, bytes.size())});
      }
      scan.Finish(layout.fault == SoundFileFault::kNone, &check.problems);
    }
  }
  bytes.Drain();
  if (bytes.damaged()) {
    // What was read of them says nothing: the damage is the one problem.
    check.problems.assign(1, {CheckProblemKind::kDamaged, DamagedDataWords()});
    return check;
  }
  if (recorded_crc32 && bytes.crc32() != *recorded_crc32) {
    check.problems.push_back(
        {CheckProblemKind::kCrcMismatch, CrcMismatchWords(*recorded_crc32, bytes.crc32())});
  }
  return check;
}

}  // namespace zarvok
