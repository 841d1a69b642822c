#include "wave/adpcm_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "wave/adpcm_coefficients.h"

// SSE2 is part of every x86-64 processor, so both builds have it; elsewhere
// the blocks are decoded one at a time.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarvok {
namespace {

constexpr std::size_t kHeaderBytesPerChannel = kAdpcmBlockHeaderSizePerChannel;
constexpr std::size_t kCodeBytesPerChannel = (kAdpcmFramesPerBlock - 2) / 2;
constexpr std::size_t kBlockSizePerChannel = kHeaderBytesPerChannel + kCodeBytesPerChannel;
constexpr std::size_t kBytesPerSample = 2;
constexpr unsigned kMaxChannels = 2;

constexpr std::size_t kPredictorCount = kAdpcmCoefficients.size();
constexpr int kCoefficientScale = 1 << kAdpcmCoefficientShift;

constexpr std::array<int, 16> kAdaptation{230, 230, 230, 230, 307, 409, 512, 614,
                                          768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kAdaptationShift = 8;
constexpr int kMinimumDelta = 16;
// The largest delta whose next adaptation stays within 32 bits. ffmpeg caps
// growing deltas there too; the output depends on it.
constexpr int kMaximumDelta = std::numeric_limits<std::int32_t>::max() / 768;

// The 4-bit codes as two's complement values.
constexpr std::array<int, 16> kCodeValue{0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};

constexpr int kSampleMin = std::numeric_limits<std::int16_t>::min();
constexpr int kSampleMax = std::numeric_limits<std::int16_t>::max();

std::size_t DecodedBlockSize(unsigned channels) {
  return kAdpcmFramesPerBlock * kBytesPerSample * channels;
}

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
  state.coefficient1 = kAdpcmCoefficients[predictor].first;
  state.coefficient2 = kAdpcmCoefficients[predictor].second;
  return state;
}

std::uint8_t* Put(std::uint8_t* out, int sample) {
  EncodeFixed16(out, static_cast<std::uint16_t>(sample));
  return out + kBytesPerSample;
}

// A block's first two frames: every channel's sample2, then every sample1.
std::uint8_t* PutHeaderFrames(const ChannelState* states, unsigned channels, std::uint8_t* out) {
  for (unsigned c = 0; c < channels; ++c) out = Put(out, states[c].sample2);
  for (unsigned c = 0; c < channels; ++c) out = Put(out, states[c].sample1);
  return out;
}

bool PredictorsValid(const std::uint8_t* block, unsigned channels) {
  for (unsigned c = 0; c < channels; ++c) {
    if (block[c] >= kPredictorCount) return false;
  }
  return true;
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
  out = PutHeaderFrames(state.data(), kChannels, out);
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

// A group is eight channel streams: four stereo or eight mono blocks.
constexpr unsigned kGroupStreams = 8;
static_assert(kAdpcmFastInputSize == kGroupStreams * kBlockSizePerChannel);
static_assert(kAdpcmFastOutputSize == kGroupStreams * kAdpcmFramesPerBlock * kBytesPerSample);

unsigned GroupBlocks(unsigned channels) { return kGroupStreams / channels; }

#if defined(__SSE2__)

// Each sample depends on the one before, so speed comes from decoding
// independent streams side by side: four per vector, two vectors at a time
// so that one's latency hides the other's.
//
// pmaddwd multiplies 16-bit pairs into 32-bit sums: the prediction is one
// (sample1, sample2) . (coefficient1, coefficient2), and 32-bit deltas are
// split into (delta % 128, delta / 128), two 16-bit halves for every delta up
// to the cap, so that code * delta and factor * delta are one each too.
constexpr int kDeltaSplitShift = 7;

constexpr std::uint32_t Pair16(int low, int high) {
  return static_cast<std::uint16_t>(low) |
         static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16;
}

// What a code byte gives the streams of its high and its low nibble: the code
// as (value, value * 128), the adaptation factor as (factor, 0).
struct alignas(16) CodeByteLanes {
  std::uint32_t code_high;
  std::uint32_t code_low;
  std::uint32_t factor_high;
  std::uint32_t factor_low;
};

constexpr std::array<CodeByteLanes, 256> MakeCodeByteLanes() {
  std::array<CodeByteLanes, 256> lanes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned high = byte >> 4;
    const unsigned low = byte & 0x0F;
    lanes[byte] = {Pair16(kCodeValue[high], kCodeValue[high] << kDeltaSplitShift),
                   Pair16(kCodeValue[low], kCodeValue[low] << kDeltaSplitShift),
                   Pair16(kAdaptation[high], 0), Pair16(kAdaptation[low], 0)};
  }
  return lanes;
}

constexpr std::array<CodeByteLanes, 256> kCodeByteLanes = MakeCodeByteLanes();

__m128i LoadCodeByte(std::uint8_t byte) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(&kCodeByteLanes[byte]));
}

// x86 is little-endian: the vector's 16-bit lanes are already the output bytes.
void Store32(std::uint8_t* out, __m128i low_lane) {
  const std::int32_t bits = _mm_cvtsi128_si32(low_lane);
  std::memcpy(out, &bits, sizeof(bits));
}

// Four streams, each a channel of its own block, in the lanes of a vector.
struct StreamGroup {
  __m128i coefficients;  // (coefficient1, coefficient2)
  __m128i delta;
  __m128i history;  // (sample1, sample2)
  __m128i sample1;  // the low four 16-bit lanes
};

StreamGroup StartGroup(const std::array<ChannelState, 4>& s) {
  StreamGroup group;
  auto pairs = [&s](int ChannelState::*low, int ChannelState::*high) {
    return _mm_setr_epi32(static_cast<int>(Pair16(s[0].*low, s[0].*high)),
                          static_cast<int>(Pair16(s[1].*low, s[1].*high)),
                          static_cast<int>(Pair16(s[2].*low, s[2].*high)),
                          static_cast<int>(Pair16(s[3].*low, s[3].*high)));
  };
  group.coefficients = pairs(&ChannelState::coefficient1, &ChannelState::coefficient2);
  group.history = pairs(&ChannelState::sample1, &ChannelState::sample2);
  group.delta = _mm_setr_epi32(s[0].delta, s[1].delta, s[2].delta, s[3].delta);
  group.sample1 = _mm_setr_epi16(
      static_cast<std::int16_t>(s[0].sample1), static_cast<std::int16_t>(s[1].sample1),
      static_cast<std::int16_t>(s[2].sample1), static_cast<std::int16_t>(s[3].sample1), 0, 0, 0, 0);
  return group;
}

// max(delta, 16), then min(delta, cap): the sign of a difference masks it
// (SSE2 has no 32-bit minimum or maximum).
__m128i ClampDelta(__m128i delta) {
  __m128i over_min = _mm_sub_epi32(delta, _mm_set1_epi32(kMinimumDelta));
  over_min = _mm_andnot_si128(_mm_srai_epi32(over_min, 31), over_min);
  __m128i under_max = _mm_sub_epi32(over_min, _mm_set1_epi32(kMaximumDelta - kMinimumDelta));
  under_max = _mm_and_si128(_mm_srai_epi32(under_max, 31), under_max);
  return _mm_add_epi32(under_max, _mm_set1_epi32(kMaximumDelta));
}

// One sample for each stream, as Expand() makes it; returns the four new
// samples in the low 16-bit lanes.
inline __m128i Step(StreamGroup& group, __m128i codes, __m128i factors) {
  const __m128i sum = _mm_madd_epi16(group.history, group.coefficients);
  // Truncation toward zero: negative sums take a bias of 255 first.
  const __m128i bias = _mm_srli_epi32(_mm_srai_epi32(sum, 31), 32 - kAdpcmCoefficientShift);
  const __m128i prediction = _mm_srai_epi32(_mm_add_epi32(sum, bias), kAdpcmCoefficientShift);
  const __m128i split =
      _mm_or_si128(_mm_and_si128(group.delta, _mm_set1_epi32((1 << kDeltaSplitShift) - 1)),
                   _mm_slli_epi32(_mm_srai_epi32(group.delta, kDeltaSplitShift), 16));
  const __m128i unclamped = _mm_add_epi32(prediction, _mm_madd_epi16(split, codes));
  const __m128i samples = _mm_packs_epi32(unclamped, unclamped);  // saturates to 16 bits
  group.history = _mm_unpacklo_epi16(samples, group.sample1);
  group.sample1 = samples;

  const __m128i by_low = _mm_madd_epi16(split, factors);
  const __m128i by_high = _mm_madd_epi16(split, _mm_slli_epi32(factors, 16));
  const __m128i product = _mm_add_epi32(by_low, _mm_slli_epi32(by_high, kDeltaSplitShift));
  group.delta = ClampDelta(_mm_srai_epi32(product, kAdaptationShift));
  return samples;
}

constexpr std::size_t kStereoBlockSize = 2 * kBlockSizePerChannel;
constexpr std::size_t kStereoDecodedSize = kAdpcmFramesPerBlock * kBytesPerSample * 2;
constexpr std::size_t kStereoFrameSize = kBytesPerSample * 2;
constexpr std::size_t kMonoBlockSize = kBlockSizePerChannel;
constexpr std::size_t kMonoDecodedSize = kAdpcmFramesPerBlock * kBytesPerSample;

// The left and right streams of two stereo blocks; writes their header frames.
StreamGroup StartStereoGroup(const std::uint8_t* blocks, std::uint8_t* out) {
  std::array<ChannelState, 4> states;
  for (unsigned b = 0; b < 2; ++b) {
    const std::uint8_t* block = blocks + b * kStereoBlockSize;
    states[2 * b] = ReadChannelHeader(block, 0, 2);
    states[2 * b + 1] = ReadChannelHeader(block, 1, 2);
    PutHeaderFrames(&states[2 * b], 2, out + b * kStereoDecodedSize);
  }
  return StartGroup(states);
}

// The frames that the code bytes at `i` make for the group's two blocks.
inline void StereoStep(StreamGroup& group, const std::uint8_t* blocks, std::uint8_t* out,
                       std::size_t i) {
  const std::uint8_t* codes = blocks + 2 * kHeaderBytesPerChannel + i;
  const __m128i first = LoadCodeByte(codes[0]);
  const __m128i second = LoadCodeByte(codes[kStereoBlockSize]);
  const __m128i samples =
      Step(group, _mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
  std::uint8_t* frame = out + (2 + i) * kStereoFrameSize;
  Store32(frame, samples);
  Store32(frame + kStereoDecodedSize, _mm_srli_epi64(samples, 32));
}

// Four stereo blocks, as two groups.
void DecodeStereoGroup(const std::uint8_t* blocks, std::uint8_t* out) {
  const std::uint8_t* back_blocks = blocks + 2 * kStereoBlockSize;
  std::uint8_t* back_out = out + 2 * kStereoDecodedSize;
  StreamGroup front = StartStereoGroup(blocks, out);
  StreamGroup back = StartStereoGroup(back_blocks, back_out);
  for (std::size_t i = 0; i < 2 * kCodeBytesPerChannel; ++i) {
    StereoStep(front, blocks, out, i);
    StereoStep(back, back_blocks, back_out, i);
  }
}

// The streams of four mono blocks; writes their header samples.
StreamGroup StartMonoGroup(const std::uint8_t* blocks, std::uint8_t* out) {
  std::array<ChannelState, 4> states;
  for (unsigned b = 0; b < 4; ++b) {
    states[b] = ReadChannelHeader(blocks + b * kMonoBlockSize, 0, 1);
    PutHeaderFrames(&states[b], 1, out + b * kMonoDecodedSize);
  }
  return StartGroup(states);
}

// The two samples that the code bytes at `i` make for each of the group's
// four blocks.
inline void MonoStep(StreamGroup& group, const std::uint8_t* blocks, std::uint8_t* out,
                     std::size_t i) {
  const std::uint8_t* codes = blocks + kHeaderBytesPerChannel + i;
  const __m128i b0 = LoadCodeByte(codes[0]);
  const __m128i b1 = LoadCodeByte(codes[kMonoBlockSize]);
  const __m128i b2 = LoadCodeByte(codes[2 * kMonoBlockSize]);
  const __m128i b3 = LoadCodeByte(codes[3 * kMonoBlockSize]);
  // Transposed: the four blocks' high nibbles, then their low nibbles.
  const __m128i codes01 = _mm_unpacklo_epi32(b0, b1);
  const __m128i codes23 = _mm_unpacklo_epi32(b2, b3);
  const __m128i factors01 = _mm_unpackhi_epi32(b0, b1);
  const __m128i factors23 = _mm_unpackhi_epi32(b2, b3);
  const __m128i high =
      Step(group, _mm_unpacklo_epi64(codes01, codes23), _mm_unpacklo_epi64(factors01, factors23));
  const __m128i low =
      Step(group, _mm_unpackhi_epi64(codes01, codes23), _mm_unpackhi_epi64(factors01, factors23));
  // Per block, its two new samples side by side.
  const __m128i pairs = _mm_unpacklo_epi16(high, low);
  std::uint8_t* at = out + (2 + 2 * i) * kBytesPerSample;
  Store32(at, pairs);
  Store32(at + kMonoDecodedSize, _mm_srli_si128(pairs, 4));
  Store32(at + 2 * kMonoDecodedSize, _mm_srli_si128(pairs, 8));
  Store32(at + 3 * kMonoDecodedSize, _mm_srli_si128(pairs, 12));
}

// Eight mono blocks, as two groups.
void DecodeMonoGroup(const std::uint8_t* blocks, std::uint8_t* out) {
  const std::uint8_t* back_blocks = blocks + 4 * kMonoBlockSize;
  std::uint8_t* back_out = out + 4 * kMonoDecodedSize;
  StreamGroup front = StartMonoGroup(blocks, out);
  StreamGroup back = StartMonoGroup(back_blocks, back_out);
  for (std::size_t i = 0; i < kCodeBytesPerChannel; ++i) {
    MonoStep(front, blocks, out, i);
    MonoStep(back, back_blocks, back_out, i);
  }
}

void DecodeBlockGroup(unsigned channels, const std::uint8_t* blocks, std::uint8_t* out) {
  if (channels == 1) {
    DecodeMonoGroup(blocks, out);
  } else {
    DecodeStereoGroup(blocks, out);
  }
}

#else

void DecodeBlockGroup(unsigned channels, const std::uint8_t* blocks, std::uint8_t* out) {
  for (unsigned b = 0; b < GroupBlocks(channels); ++b) {
    DecodeBlock(channels, blocks + b * channels * kBlockSizePerChannel,
                out + b * DecodedBlockSize(channels));
  }
}

#endif

// True when none of the group's blocks is damaged.
bool GroupValid(unsigned channels, const std::uint8_t* blocks) {
  for (unsigned b = 0; b < GroupBlocks(channels); ++b) {
    if (!PredictorsValid(blocks + b * channels * kBlockSizePerChannel, channels)) return false;
  }
  return true;
}

}  // namespace

bool AdpcmPredictorValid(std::uint8_t predictor) { return predictor < kPredictorCount; }

std::size_t AdpcmBlockSize(unsigned channels) {
  if (channels == 0 || channels > kMaxChannels) return 0;
  return channels * kBlockSizePerChannel;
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
  const std::size_t group_blocks = GroupBlocks(channels_);
  for (;;) {
    const std::uint8_t* in = input.data() + result.consumed;
    std::uint8_t* out = output.data() + result.produced;
    const std::size_t input_left = input.size() - result.consumed;
    const std::size_t output_left = output.size() - result.produced;
    if (input_left >= group_blocks * block_size_ &&
        output_left >= group_blocks * decoded_block_size && GroupValid(channels_, in)) {
      DecodeBlockGroup(channels_, in, out);
      next_block_ += group_blocks;
      result.consumed += group_blocks * block_size_;
      result.produced += group_blocks * decoded_block_size;
      continue;
    }
    if (input_left < block_size_ || output_left < decoded_block_size) break;
    const std::uint64_t block = next_block_++;
    std::optional<std::uint8_t> bad = DecodeBlock(channels_, in, out);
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
    std::array<std::uint8_t, kMaxChannels * kBlockSizePerChannel> padded{};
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
