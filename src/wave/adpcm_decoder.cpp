#include "wave/adpcm_decoder.h"

#include <algorithm>
#include <array>
#include <limits>

namespace zarvok {
namespace {

constexpr std::size_t kHeaderBytesPerChannel = 7;
constexpr std::size_t kCodeBytesPerChannel = (kAdpcmFramesPerBlock - 2) / 2;
constexpr std::size_t kBytesPerSample = 2;
constexpr std::size_t kMaxChannels = 2;

constexpr std::uint8_t kPredictorCount = 7;
constexpr std::array<int, kPredictorCount> kCoefficient1{256, 512, 0, 192, 240, 460, 392};
constexpr std::array<int, kPredictorCount> kCoefficient2{0, -256, 0, 64, 0, -208, -232};
constexpr int kCoefficientScale = 256;

constexpr std::array<int, 16> kAdaptation{230, 230, 230, 230, 307, 409, 512, 614,
                                          768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kAdaptationShift = 8;
constexpr int kMinimumDelta = 16;
// The largest delta whose next adaptation stays within 32 bits. ffmpeg caps
// growing deltas too; below that the output is clamped anyway.
constexpr int kMaximumDelta = std::numeric_limits<std::int32_t>::max() / 768;

// The 4-bit codes as two's complement values.
constexpr std::array<int, 16> kCodeValue{0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};

constexpr int kSampleMin = std::numeric_limits<std::int16_t>::min();
constexpr int kSampleMax = std::numeric_limits<std::int16_t>::max();

struct ChannelState {
  int sample1;  // the later of the two previous samples
  int sample2;
  int delta;
  int coefficient1;
  int coefficient2;
};

int ReadSample(const std::uint8_t* at) { return static_cast<std::int16_t>(DecodeFixed16(at)); }

// The header stores each field for all channels before the next field.
ChannelState ReadChannelHeader(const std::uint8_t* block, unsigned channel, unsigned channels) {
  const std::uint8_t predictor = block[channel];
  ChannelState state;
  state.delta = ReadSample(block + channels + 2 * channel);
  state.sample1 = ReadSample(block + 3 * channels + 2 * channel);
  state.sample2 = ReadSample(block + 5 * channels + 2 * channel);
  state.coefficient1 = kCoefficient1[predictor];
  state.coefficient2 = kCoefficient2[predictor];
  return state;
}

std::uint8_t* Put(std::uint8_t* out, int sample) {
  EncodeFixed16(out, static_cast<std::uint16_t>(sample));
  return out + kBytesPerSample;
}

inline int Expand(ChannelState& state, unsigned code) {
  // Division, not a shift: the prediction truncates toward zero.
  const int prediction =
      (state.sample1 * state.coefficient1 + state.sample2 * state.coefficient2) / kCoefficientScale;
  const int sample =
      std::clamp(prediction + kCodeValue[code] * state.delta, kSampleMin, kSampleMax);
  state.sample2 = state.sample1;
  state.sample1 = sample;
  // Here a shift equals the division: a negative delta (only ever from a
  // header) ends below the minimum either way.
  state.delta = std::clamp((kAdaptation[code] * state.delta) >> kAdaptationShift, kMinimumDelta,
                           kMaximumDelta);
  return sample;
}

template <unsigned kChannels>
void DecodeSoundBlock(const std::uint8_t* block, std::uint8_t* out) {
  std::array<ChannelState, kChannels> state;
  for (unsigned c = 0; c < kChannels; ++c) state[c] = ReadChannelHeader(block, c, kChannels);
  for (unsigned c = 0; c < kChannels; ++c) out = Put(out, state[c].sample2);
  for (unsigned c = 0; c < kChannels; ++c) out = Put(out, state[c].sample1);
  // Mono takes both nibbles of a byte in turn; stereo the left, then the right.
  ChannelState& high = state[0];
  ChannelState& low = state[kChannels - 1];
  const std::uint8_t* codes = block + kHeaderBytesPerChannel * kChannels;
  for (std::size_t i = 0; i < kCodeBytesPerChannel * kChannels; ++i) {
    const unsigned byte = codes[i];
    out = Put(out, Expand(high, byte >> 4));
    out = Put(out, Expand(low, byte & 0x0F));
  }
}

std::size_t DecodedBlockSize(unsigned channels) {
  return kAdpcmFramesPerBlock * kBytesPerSample * channels;
}

// Decodes one whole block, or writes it as silence and returns the first
// predictor index that is out of range.
std::optional<std::uint8_t> DecodeBlock(unsigned channels, const std::uint8_t* block,
                                        std::uint8_t* out) {
  for (unsigned c = 0; c < channels; ++c) {
    if (block[c] >= kPredictorCount) {
      std::fill_n(out, DecodedBlockSize(channels), 0);
      return block[c];
    }
  }
  if (channels == 1) {
    DecodeSoundBlock<1>(block, out);
  } else {
    DecodeSoundBlock<2>(block, out);
  }
  return std::nullopt;
}

}  // namespace

std::size_t AdpcmBlockSize(unsigned channels) {
  if (channels == 0 || channels > kMaxChannels) return 0;
  return channels * (kHeaderBytesPerChannel + kCodeBytesPerChannel);
}

std::uint64_t AdpcmFrameCount(unsigned channels, std::uint64_t audio_bytes) {
  const std::size_t block_size = AdpcmBlockSize(channels);
  if (block_size == 0) return 0;
  const std::uint64_t whole_blocks = audio_bytes / block_size;
  const std::uint64_t rest = audio_bytes % block_size;
  // ffmpeg's count for a short block; a stereo one of 13 bytes yields a frame.
  const std::uint64_t counted_header = (kHeaderBytesPerChannel - 1) * channels;
  const std::uint64_t rest_frames =
      rest > counted_header ? 2 * (rest - counted_header) / channels : 0;
  return whole_blocks * kAdpcmFramesPerBlock + rest_frames;
}

AdpcmDecoder::AdpcmDecoder(unsigned channels)
    : channels_(channels), block_size_(AdpcmBlockSize(channels)) {}

AdpcmDecodeResult AdpcmDecoder::Decode(ByteSpan input, bool input_ends,
                                       std::span<std::uint8_t> output) {
  AdpcmDecodeResult result;
  if (block_size_ == 0) return result;
  const std::size_t decoded_block_size = DecodedBlockSize(channels_);
  while (input.size() - result.consumed >= block_size_ &&
         output.size() - result.produced >= decoded_block_size) {
    const std::uint64_t block = next_block_++;
    std::optional<std::uint8_t> bad =
        DecodeBlock(channels_, input.data() + result.consumed, output.data() + result.produced);
    result.consumed += block_size_;
    result.produced += decoded_block_size;
    if (bad) {
      result.fault = AdpcmFault{block, *bad};
      return result;
    }
  }

  const std::size_t rest = input.size() - result.consumed;
  if (!input_ends || rest == 0 || rest >= block_size_) return result;
  const std::size_t decoded_size = AdpcmFrameCount(channels_, rest) * kBytesPerSample * channels_;
  if (output.size() - result.produced < decoded_size) return result;
  if (decoded_size > 0) {
    // Decoded as if padded with zeros, as ffmpeg reads past a short header,
    // then cut to the frames its bytes hold.
    std::array<std::uint8_t, kMaxChannels*(kHeaderBytesPerChannel + kCodeBytesPerChannel)> padded{};
    std::copy_n(input.data() + result.consumed, rest, padded.begin());
    std::array<std::uint8_t, kAdpcmMaxDecodedBlockSize> decoded;
    const std::uint64_t block = next_block_++;
    std::optional<std::uint8_t> bad = DecodeBlock(channels_, padded.data(), decoded.data());
    std::copy_n(decoded.begin(), decoded_size, output.data() + result.produced);
    if (bad) result.fault = AdpcmFault{block, *bad};
  }
  result.consumed += rest;
  result.produced += decoded_size;
  return result;
}

}  // namespace zarvok
