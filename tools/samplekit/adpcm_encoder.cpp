/*
 * Encodes 16-bit samples as Microsoft ADPCM by trying many settings for each block and keeping the
 * best. EncodeMsAdpcm cuts the input into blocks and separates the channels, BestChannelBlock
 * searches predictors and starting deltas, and EncodeChannel does one trial and sums its squared
 * error. The winners are then written with their header fields and nibbles interleaved by channel.
 */
#include "samplekit/adpcm_encoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "util/coding.h"

namespace zarvok::samplekit {
namespace {

// The two tables are read as pairs by predictor index, in units of 1/256. Predictor 1 continues a
// straight line: after 100 and 110 it gives (110 * 512 - 100 * 256) / 256 = 120.
constexpr std::array<int, 7> kCoefficient1{256, 512, 0, 192, 240, 460, 392};
constexpr std::array<int, 7> kCoefficient2{0, -256, 0, 64, 0, -208, -232};
// Indexed by the raw 4-bit code, so entries 8 to 15 serve nibbles -8 to -1. Values below 256
// shrink the delta, larger ones grow it.
constexpr std::array<int, 16> kAdaptation{230, 230, 230, 230, 307, 409, 512, 614,
                                          768, 614, 512, 409, 307, 230, 230, 230};
// Keeps the divisor above zero and stops the delta from shrinking away: 230 * 16 / 256 is 14,
// which is raised back to 16.
constexpr int kMinimumDelta = 16;
constexpr std::size_t kBlockHeaderPerChannel = 7;

struct ChannelBlock {
  std::uint8_t predictor = 0;
  int delta = kMinimumDelta;
  std::int16_t sample1 = 0;  // second sample of the block
  std::int16_t sample2 = 0;  // first sample of the block
  // One code per byte here, in the low four bits; packing waits until the channels are
  // interleaved.
  std::vector<std::uint8_t> nibbles;
  double squared_error = 0;
};

int ClampToSample(int value) {
  return std::clamp(value, int{std::numeric_limits<std::int16_t>::min()},
                    int{std::numeric_limits<std::int16_t>::max()});
}

// Encodes one channel's block with a fixed predictor and starting delta,
// tracking the decoder's state so that errors do not accumulate.
ChannelBlock EncodeChannel(std::span<const int> samples, std::uint8_t predictor,
                           int initial_delta) {
  ChannelBlock block;
  block.predictor = predictor;
  block.delta = initial_delta;
  block.sample2 = static_cast<std::int16_t>(samples[0]);
  block.sample1 = static_cast<std::int16_t>(samples[1]);
  int previous2 = samples[0];
  int previous1 = samples[1];
  int delta = initial_delta;
  // The first two samples go into the header unchanged, so coding starts at the third; `samples`
  // must hold at least two.
  for (std::size_t i = 2; i < samples.size(); ++i) {
    int prediction =
        (previous1 * kCoefficient1[predictor] + previous2 * kCoefficient2[predictor]) / 256;
    int error = samples[i] - prediction;
    // Rounds to the nearest step on both sides of zero, as integer division alone would cut toward
    // it: with delta 16, an error of 25 gives 2 and -25 gives -2.
    int nibble = error >= 0 ? (error + delta / 2) / delta : -((-error + delta / 2) / delta);
    nibble = std::clamp(nibble, -8, 7);
    int decoded = ClampToSample(prediction + nibble * delta);
    double miss = samples[i] - decoded;
    block.squared_error += miss * miss;
    auto code = static_cast<std::uint8_t>(nibble & 0x0F);
    block.nibbles.push_back(code);
    delta = std::max(kMinimumDelta, (kAdaptation[code] * delta) / 256);
    previous2 = previous1;
    previous1 = decoded;
  }
  return block;
}

ChannelBlock BestChannelBlock(std::span<const int> samples) {
  ChannelBlock best;
  best.squared_error = std::numeric_limits<double>::infinity();
  // Seven predictors and nine deltas make 63 trials. A tie keeps the earlier one, so silence gets
  // predictor 0 and delta 16.
  for (std::size_t predictor = 0; predictor < kCoefficient1.size(); ++predictor) {
    for (int delta = kMinimumDelta; delta <= 4096; delta *= 2) {
      ChannelBlock candidate = EncodeChannel(samples, static_cast<std::uint8_t>(predictor), delta);
      if (candidate.squared_error < best.squared_error) best = std::move(candidate);
    }
  }
  return best;
}

}  // namespace

std::size_t AdpcmBlockSize(int channels) {
  return static_cast<std::size_t>(channels) *
         (kBlockHeaderPerChannel + (kAdpcmSamplesPerBlock - 2) / 2);
}

std::vector<std::uint8_t> EncodeMsAdpcm(std::span<const std::int16_t> interleaved, int channels) {
  const auto width = static_cast<std::size_t>(channels);
  const std::size_t frames = interleaved.size() / width;
  // Rounds up: 513 frames take two blocks, and no input gives no blocks. `channels` must be
  // positive, as it divides the sample count above.
  const std::size_t blocks = (frames + kAdpcmSamplesPerBlock - 1) / kAdpcmSamplesPerBlock;
  std::vector<std::uint8_t> out;
  out.reserve(blocks * AdpcmBlockSize(channels));
  for (std::size_t b = 0; b < blocks; ++b) {
    std::vector<ChannelBlock> encoded;
    for (std::size_t c = 0; c < width; ++c) {
      std::vector<int> samples(kAdpcmSamplesPerBlock, 0);
      for (std::size_t i = 0; i < kAdpcmSamplesPerBlock; ++i) {
        std::size_t frame = b * kAdpcmSamplesPerBlock + i;
        if (frame < frames) samples[i] = interleaved[frame * width + c];
      }
      encoded.push_back(BestChannelBlock(samples));
    }
    std::uint8_t word[2];
    // Header fields are grouped by kind, not by channel: all predictors, all deltas, then each
    // channel's second sample before its first.
    for (const ChannelBlock& block : encoded) out.push_back(block.predictor);
    for (const ChannelBlock& block : encoded) {
      EncodeFixed16(word, static_cast<std::uint16_t>(block.delta));
      out.insert(out.end(), word, word + 2);
    }
    for (const ChannelBlock& block : encoded) {
      EncodeFixed16(word, static_cast<std::uint16_t>(block.sample1));
      out.insert(out.end(), word, word + 2);
    }
    for (const ChannelBlock& block : encoded) {
      EncodeFixed16(word, static_cast<std::uint16_t>(block.sample2));
      out.insert(out.end(), word, word + 2);
    }
    // Nibbles run through the channels in turn, high nibble first.
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < kAdpcmSamplesPerBlock - 2; ++i) {
      for (const ChannelBlock& block : encoded) stream.push_back(block.nibbles[i]);
    }
    // Each channel adds 510 codes, so the count is even and none is left over. In stereo, a byte
    // holds the first channel's code high and the second's low.
    for (std::size_t i = 0; i + 1 < stream.size(); i += 2) {
      out.push_back(static_cast<std::uint8_t>((stream[i] << 4) | stream[i + 1]));
    }
  }
  return out;
}

}  // namespace zarvok::samplekit
