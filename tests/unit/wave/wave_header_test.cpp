/*
 * Checks the 2096-byte wave header field by field, at fixed offsets and in little-endian order.
 * BuildWaveHeader takes a channel profile, the sample rate, the audio length and the RIFF size;
 * the byte rate and the frame count are derived from these. The tests cover the constant fields,
 * the byte rate, complete headers at 44,100 Hz and the frame count in turn. The frame count
 * depends on the byte rate, so a change to the rounding of the latter moves both.
 */
#include "wave/wave_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "util/coding.h"

namespace zarvok {
namespace {

// Tags have no terminating zero, so the length of 4 has to be given.
std::string TagAt(const WaveHeader& header, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(header.data() + offset), 4);
}

// Every constant field of the header, by offset and width, for both profiles.
TEST(WaveHeaderTest, ConstantFieldsAndChunkLayout) {
  for (const ChannelProfile* profile : {&kStereoProfile, &kMonoProfile}) {
    // 3088 is the 2096-byte header plus 1000 bytes of audio, less the 8 bytes of the RIFF tag and
    // size.
    WaveHeader header = BuildWaveHeader(*profile, 44100, 1000, 3088);
    EXPECT_EQ(TagAt(header, 0), "RIFF");
    EXPECT_EQ(DecodeFixed32(&header[4]), 3088U);
    EXPECT_EQ(TagAt(header, 8), "WAVE");
    EXPECT_EQ(TagAt(header, 12), "fmt ");
    // The chunk sizes must lead from tag to tag: the format body starts at 20 and 20 + 50 = 70,
    // where PRIV stands. Its body starts at 78 and 78 + 2010 = 2088, where data stands.
    EXPECT_EQ(DecodeFixed32(&header[16]), 50U);
    EXPECT_EQ(DecodeFixed16(&header[20]), 2U);
    EXPECT_EQ(DecodeFixed16(&header[34]), 4U);
    EXPECT_EQ(DecodeFixed16(&header[36]), 32U);
    EXPECT_EQ(DecodeFixed16(&header[38]), 512U);
    EXPECT_EQ(DecodeFixed16(&header[40]), 7U);
    const std::uint8_t kCoefficients[28] = {
        0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00,
        0x40, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xCC, 0x01, 0x30, 0xFF, 0x88, 0x01, 0x18, 0xFF};
    EXPECT_EQ(std::memcmp(&header[42], kCoefficients, sizeof(kCoefficients)), 0);
    EXPECT_EQ(TagAt(header, 70), "PRIV");
    EXPECT_EQ(DecodeFixed32(&header[74]), 2010U);
    EXPECT_EQ(TagAt(header, 78), "SNDS");
    EXPECT_EQ(DecodeFixed32(&header[82]), 5U);
    EXPECT_EQ(DecodeFixed32(&header[86]), 44100U);
    EXPECT_EQ(DecodeFixed32(&header[98]), 1000U);
    // The rest of the private chunk is zero up to the data tag; one stray byte here would mean a
    // field written at the wrong offset.
    for (std::size_t i = 102; i < 2088; ++i) ASSERT_EQ(header[i], 0) << "offset " << i;
    EXPECT_EQ(TagAt(header, 2088), "data");
    EXPECT_EQ(DecodeFixed32(&header[2092]), 1000U);
  }
}

// The byte rate follows the sample rate: rate x block size / 512, rounded down.
TEST(WaveHeaderTest, ByteRateFollowsTheSampleRate) {
  struct RateCase {
    std::uint32_t sample_rate;
    std::uint32_t mono;
    std::uint32_t stereo;
  };
  // With blocks of 262 bytes mono and 524 stereo, 8000 Hz gives 4093.75 and 8187.5, cut to 4093
  // and 8187, so stereo is not simply twice the rounded mono value. At the highest rate the
  // product needs more than 32 bits: mono still fits after the division, while stereo would be
  // about 4.4 billion and is held at 0xFFFFFFFF.
  const RateCase cases[] = {
      {8000, 4093, 8187},
      {11025, 5641, 11283},
      {22050, 11283, 22566},
      {32000, 16375, 32750},
      {44100, 22566, 45133},
      {48000, 24562, 49125},
      {0, 0, 0},
      {1, 0, 1},
      {0xFFFFFFFFU, 2197815295U, 0xFFFFFFFFU},
  };
  for (const RateCase& c : cases) {
    for (const auto& [profile, expected] :
         {std::pair{&kMonoProfile, c.mono}, std::pair{&kStereoProfile, c.stereo}}) {
      EXPECT_EQ(AverageBytesPerSecond(*profile, c.sample_rate), expected)
          << c.sample_rate << " Hz, " << profile->channels << " channels";
      WaveHeader header = BuildWaveHeader(*profile, c.sample_rate, 90266, 92354);
      EXPECT_EQ(DecodeFixed32(&header[24]), c.sample_rate);
      EXPECT_EQ(DecodeFixed32(&header[28]), expected) << c.sample_rate;
      EXPECT_EQ(DecodeFixed16(&header[22]), profile->channels);
      // The channel count is stored twice, in 16 bits in the format chunk and in 32 bits in the
      // private chunk.
      EXPECT_EQ(DecodeFixed32(&header[90]), profile->channels);
      EXPECT_EQ(DecodeFixed16(&header[32]), profile->block_align);
    }
  }
}

// Files at 44,100 Hz keep every byte they had when the byte rate was one
// constant per channel count.
TEST(WaveHeaderTest, HeaderAt44100HzIsByteForByteTheOldOne) {
  struct GoldenCase {
    const ChannelProfile* profile;
    std::uint32_t audio_length;
    std::uint32_t riff_size;
    std::uint8_t front[102];  // up to the end of the private chunk's fields
  };
  // Both lengths lie just past whole seconds: 90,267 is 4 x 22,566 + 3 and 90,268 is 2 x 45,133 +
  // 2. The leftover bytes must not add to the frame count, but they do stay in the data size,
  // which is not rounded even when odd.
  const GoldenCase cases[] = {
      {&kMonoProfile,
       90267,
       92355,
       {0x52, 0x49, 0x46, 0x46, 0xC3, 0x68, 0x01, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74,
        0x20, 0x32, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x26, 0x58,
        0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x20, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x40, 0x00, 0xF0, 0x00,
        0x00, 0x00, 0xCC, 0x01, 0x30, 0xFF, 0x88, 0x01, 0x18, 0xFF, 0x50, 0x52, 0x49, 0x56, 0xDA,
        0x07, 0x00, 0x00, 0x53, 0x4E, 0x44, 0x53, 0x05, 0x00, 0x00, 0x00, 0x44, 0xAC, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x10, 0xB1, 0x02, 0x00, 0x9B, 0x60, 0x01, 0x00}},
      {&kStereoProfile,
       90268,
       92356,
       {0x52, 0x49, 0x46, 0x46, 0xC4, 0x68, 0x01, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74,
        0x20, 0x32, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x4D, 0xB0,
        0x00, 0x00, 0x0C, 0x02, 0x04, 0x00, 0x20, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x40, 0x00, 0xF0, 0x00,
        0x00, 0x00, 0xCC, 0x01, 0x30, 0xFF, 0x88, 0x01, 0x18, 0xFF, 0x50, 0x52, 0x49, 0x56, 0xDA,
        0x07, 0x00, 0x00, 0x53, 0x4E, 0x44, 0x53, 0x05, 0x00, 0x00, 0x00, 0x44, 0xAC, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00, 0x88, 0x58, 0x01, 0x00, 0x9C, 0x60, 0x01, 0x00}},
  };
  for (const GoldenCase& c : cases) {
    const WaveHeader header = BuildWaveHeader(*c.profile, 44100, c.audio_length, c.riff_size);
    // The elements are single bytes, so sizeof gives the 102 offsets to compare, and the zero
    // check below carries on from there.
    for (std::size_t i = 0; i < sizeof(c.front); ++i) {
      ASSERT_EQ(header[i], c.front[i]) << "offset " << i << ", " << c.profile->channels;
    }
    for (std::size_t i = sizeof(c.front); i < 2088; ++i) ASSERT_EQ(header[i], 0) << i;
    EXPECT_EQ(TagAt(header, 2088), "data");
    EXPECT_EQ(DecodeFixed32(&header[2092]), c.audio_length);
  }
}

// One expected frame count: audio_length divided by the byte rate and rounded down, times
// sample_rate, kept to 32 bits.
struct FrameCase {
  const ChannelProfile* profile;
  std::uint32_t audio_length;
  std::uint32_t sample_rate;
  std::uint32_t frame_count;
};

// A part of a second counts for nothing: mono at 8000 Hz has 4093 bytes a second, so 8187 bytes
// are two seconds and one byte, or 16,000 frames. Where the byte rate itself is 0, as for mono at
// 1 Hz or any profile at 0 Hz, the count must be 0 and no division may take place.
TEST(WaveHeaderTest, FrameCountIsWholeSecondsOfTheByteRateTimesRateModulo2To32) {
  const FrameCase cases[] = {
      {&kStereoProfile, 2 * 45133, 44100, 2 * 44100},
      {&kMonoProfile, 2 * 45133, 44100, 4 * 44100},
      {&kStereoProfile, 45132, 44100, 0},
      {&kStereoProfile, 45133, 44100, 44100},
      // At 22,050 Hz a second is 11,283 bytes mono, 22,566 stereo.
      {&kMonoProfile, 11282, 22050, 0},
      {&kMonoProfile, 11283, 22050, 22050},
      {&kMonoProfile, 22566, 22050, 2 * 22050},
      {&kStereoProfile, 22566, 22050, 22050},
      {&kStereoProfile, 22565, 22050, 0},
      {&kMonoProfile, 8187, 8000, 2 * 8000},
      {&kStereoProfile, 3 * 49125 + 1, 48000, 3 * 48000},
      // Three seconds at 2^31 Hz: 3 x 2^31 wraps to 2^31.
      {&kMonoProfile, 3 * 1098907648U, 0x80000000U, 0x80000000U},
      // A second holds more than any audio length's bytes.
      {&kStereoProfile, 2 * 45133, 0xFFFFFFFFU, 0},
      // Below 2 Hz a mono second holds no whole byte.
      {&kMonoProfile, 1000, 1, 0},
      {&kStereoProfile, 0, 44100, 0},
      {&kMonoProfile, 1000000, 0, 0},
  };
  for (const FrameCase& c : cases) {
    // The RIFF size can be 0 here because only the frame count at offset 94 is read.
    WaveHeader header = BuildWaveHeader(*c.profile, c.sample_rate, c.audio_length, 0);
    EXPECT_EQ(DecodeFixed32(&header[94]), c.frame_count)
        << "audio " << c.audio_length << " rate " << c.sample_rate;
  }
}

}  // namespace
}  // namespace zarvok
