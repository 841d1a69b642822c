// Microsoft ADPCM (512 frames per block) decoded to 16-bit PCM, sample for
// sample as ffmpeg decodes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "util/coding.h"

namespace zarvok {

inline constexpr std::size_t kAdpcmFramesPerBlock = 512;
// Output bytes of one whole stereo block, the most that one block yields.
inline constexpr std::size_t kAdpcmMaxDecodedBlockSize = kAdpcmFramesPerBlock * 2 * 2;
// With this much input and output at hand, a call decodes eight channel
// streams side by side (eight mono or four stereo blocks), several times
// faster than block by block.
inline constexpr std::size_t kAdpcmFastInputSize = 8 * 262;
inline constexpr std::size_t kAdpcmFastOutputSize = 8 * kAdpcmFramesPerBlock * 2;

// Bytes of one whole block: 262 per channel; 0 for channel counts other than 1 and 2.
std::size_t AdpcmBlockSize(unsigned channels);

// Frames (samples per channel) that decoding `audio_bytes` bytes yields, as
// ffmpeg counts them: 512 per whole block; a short last block holds
// 2 * (bytes - 6 * channels) / channels when that is positive, else none.
// 0 for channel counts other than 1 and 2.
std::uint64_t AdpcmFrameCount(unsigned channels, std::uint64_t audio_bytes);

// Bytes of one channel's part of a block header (predictor index, delta and
// two samples); a short last block needs at least this much per channel.
inline constexpr std::size_t kAdpcmBlockHeaderSizePerChannel = 7;

// True when a block header's predictor index names one of the seven
// coefficient pairs (0 to 6).
bool AdpcmPredictorValid(std::uint8_t predictor);

// A block whose predictor index is above 6; it is decoded as silence.
struct AdpcmFault {
  std::uint64_t block;     // counted from 0, the first block of the audio
  std::uint8_t predictor;  // the first bad index, left channel before right
};

struct AdpcmDecodeResult {
  std::size_t consumed = 0;  // input bytes
  std::size_t produced = 0;  // output bytes
  std::optional<AdpcmFault> fault;
};

// Decodes one sound's audio, fed in chunks, into interleaved little-endian
// 16-bit samples. Each block's first two frames are its header samples
// (sample2, then sample1); the codes follow, high nibble first, a byte
// holding left then right in stereo.
class AdpcmDecoder {
 public:
  // `channels` is 1 or 2; with another count Decode() does nothing.
  explicit AdpcmDecoder(unsigned channels);

  // Decodes the whole blocks at the front of `input` while their frames fit
  // in `output`; when `input_ends`, a short block that is all that remains
  // is decoded too (one too short to yield a frame is consumed silently).
  // Stops after a damaged block, which it writes as silence of its length,
  // so that every fault is reported; call again with the rest. Given a whole
  // block (or the end of the input) and kAdpcmMaxDecodedBlockSize bytes of
  // output, a call always makes progress.
  AdpcmDecodeResult Decode(ByteSpan input, bool input_ends, std::span<std::uint8_t> output);

 private:
  unsigned channels_;
  std::size_t block_size_;
  std::uint64_t next_block_ = 0;  // the number of the next block fed
};

}  // namespace zarvok
