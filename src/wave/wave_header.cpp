/*
 * Builds the header as a RIFF opening, a format chunk, a zero-padded private chunk and the data
 * chunk's tag and size. BuildWaveHeader sends each field through one HeaderCursor over a zeroed
 * array, so the order of the calls decides the offsets. The average byte rate is used twice: as a
 * field of its own and, in FrameCount, to turn the audio length into seconds.
 */
#include "wave/wave_header.h"

#include <cstring>
#include <string_view>

#include "util/coding.h"
#include "wave/adpcm_coefficients.h"

namespace zarvok {
namespace {

// 16 bytes of basic fields, 2 for the extension's size and 32 of extension.
constexpr std::uint32_t kAdpcmFormatChunkSize = 50;
constexpr std::uint16_t kFormatTagMicrosoftAdpcm = 2;
constexpr std::uint16_t kAdpcmBitsPerSample = 4;
constexpr std::uint16_t kFormatExtensionSize = 32;

// Brings the chunk's end to the data chunk: 12 + 58 + 8 = 78 bytes come before its body, and 78 +
// 2010 = 2088, which is 2096 - 8.
constexpr std::uint32_t kPrivateChunkSize = 2010;
constexpr std::uint32_t kPrivateConstant = 5;

// Fills the header front to back; every field lands right after the previous.
class HeaderCursor {
 public:
  explicit HeaderCursor(WaveHeader* header) : header_(header) {}

  void Tag(std::string_view four_chars) {
    // Copies four bytes without a length check, so the view must hold at least four.
    std::memcpy(header_->data() + position_, four_chars.data(), 4);
    position_ += 4;
  }
  void U16(std::uint16_t value) {
    EncodeFixed16(header_->data() + position_, value);
    position_ += 2;
  }
  void U32(std::uint32_t value) {
    EncodeFixed32(header_->data() + position_, value);
    position_ += 4;
  }
  // The header starts zero-filled, so padding is a move of the cursor.
  void ZeroFillTo(std::size_t offset) { position_ = offset; }

 private:
  WaveHeader* header_;
  std::size_t position_ = 0;
};

constexpr std::size_t kDataChunkHeaderSize = 8;

}  // namespace

std::uint32_t FrameCount(const ChannelProfile& profile, std::uint32_t audio_length,
                         std::uint32_t sample_rate) {
  const std::uint32_t bytes_per_second = AverageBytesPerSecond(profile, sample_rate);
  // Below 2 Hz a second holds no whole byte: no whole second either.
  if (bytes_per_second == 0) return 0;
  // Dividing first drops an unfinished second: 50,000 mono bytes at 44,100 Hz are 50,000 / 22,566
  // = 2 seconds, so 88,200.
  return (audio_length / bytes_per_second) * sample_rate;
}

WaveHeader BuildWaveHeader(const ChannelProfile& profile, std::uint32_t sample_rate,
                           std::uint32_t audio_length, std::uint32_t riff_size) {
  WaveHeader header{};
  HeaderCursor out(&header);
  out.Tag("RIFF");
  out.U32(riff_size);
  out.Tag("WAVE");

  out.Tag("fmt ");
  out.U32(kAdpcmFormatChunkSize);
  out.U16(kFormatTagMicrosoftAdpcm);
  out.U16(profile.channels);
  out.U32(sample_rate);
  out.U32(AverageBytesPerSecond(profile, sample_rate));
  out.U16(profile.block_align);
  out.U16(kAdpcmBitsPerSample);
  out.U16(kFormatExtensionSize);
  out.U16(static_cast<std::uint16_t>(kAdpcmSamplesPerBlock));
  out.U16(static_cast<std::uint16_t>(kAdpcmCoefficients.size()));
  for (const AdpcmCoefficientPair& pair : kAdpcmCoefficients) {
    // The cast keeps the two's complement bits of a negative coefficient: -256 is written as
    // 0xFF00.
    out.U16(static_cast<std::uint16_t>(pair.first));
    out.U16(static_cast<std::uint16_t>(pair.second));
  }

  out.Tag("PRIV");
  out.U32(kPrivateChunkSize);
  out.Tag("SNDS");
  out.U32(kPrivateConstant);
  out.U32(sample_rate);
  out.U32(profile.channels);
  out.U32(FrameCount(profile, audio_length, sample_rate));
  out.U32(audio_length);
  out.ZeroFillTo(kWaveHeaderSize - kDataChunkHeaderSize);

  out.Tag("data");
  out.U32(audio_length);
  return header;
}

}  // namespace zarvok
