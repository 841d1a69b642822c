/*
 * Lays out the header front to back through one moving pointer: each Put helper stores its field
 * and returns the position after it, so the order of the calls is the layout. Sizes and rates are
 * worked out in 64 bits and narrowed by Capped as they are written. PcmSampleRateFits does the
 * same byte-rate sum without the cap, so it tells beforehand whether that field will be exact.
 */
#include "wave/pcm_wave_header.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "util/coding.h"

namespace zarvok {
namespace {

constexpr std::uint32_t kPcmFormatChunkSize = 16;
constexpr std::uint16_t kFormatTagPcm = 1;
constexpr std::uint16_t kPcmBitsPerSample = 16;
constexpr std::uint16_t kPcmBytesPerSample = kPcmBitsPerSample / 8;
// What the RIFF size counts besides the data: "WAVE", the format chunk and
// the data chunk's tag and size.
constexpr std::uint64_t kRiffOverhead = kPcmWaveHeaderSize - 8;

template <typename Field>
Field Capped(std::uint64_t value) {
  return static_cast<Field>(std::min<std::uint64_t>(value, std::numeric_limits<Field>::max()));
}

// The bound of 5 takes a four-letter literal with its terminating zero, which is not copied.
std::uint8_t* PutTag(std::uint8_t* out, const char (&tag)[5]) {
  std::memcpy(out, tag, 4);
  return out + 4;
}

std::uint8_t* Put16(std::uint8_t* out, std::uint16_t value) {
  EncodeFixed16(out, value);
  return out + 2;
}

std::uint8_t* Put32(std::uint8_t* out, std::uint32_t value) {
  EncodeFixed32(out, value);
  return out + 4;
}

}  // namespace

PcmWaveHeader BuildPcmWaveHeader(std::uint16_t channels, std::uint32_t sample_rate,
                                 std::uint64_t data_size) {
  // Can exceed the 16-bit block align: 40,000 channels give 80,000, written as 65,535. Stereo
  // gives 4, and at 44,100 Hz a byte rate of 176,400.
  const std::uint64_t frame_size = std::uint64_t{channels} * kPcmBytesPerSample;
  PcmWaveHeader header{};
  std::uint8_t* out = header.data();
  out = PutTag(out, "RIFF");
  // Capped first so that no data size can wrap the sum.
  out = Put32(out, Capped<std::uint32_t>(Capped<std::uint32_t>(data_size) + kRiffOverhead));
  out = PutTag(out, "WAVE");
  out = PutTag(out, "fmt ");
  out = Put32(out, kPcmFormatChunkSize);
  out = Put16(out, kFormatTagPcm);
  out = Put16(out, channels);
  out = Put32(out, sample_rate);
  out = Put32(out, Capped<std::uint32_t>(sample_rate * frame_size));
  out = Put16(out, Capped<std::uint16_t>(frame_size));
  out = Put16(out, kPcmBitsPerSample);
  out = PutTag(out, "data");
  Put32(out, Capped<std::uint32_t>(data_size));
  return header;
}

bool PcmSampleRateFits(std::uint16_t channels, std::uint32_t sample_rate) {
  // The product stays below 2^49, so it cannot wrap before the comparison.
  const std::uint64_t byte_rate = std::uint64_t{sample_rate} * channels * kPcmBytesPerSample;
  return sample_rate > 0 && byte_rate <= std::numeric_limits<std::uint32_t>::max();
}

}  // namespace zarvok
