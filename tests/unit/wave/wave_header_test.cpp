#include "wave/wave_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/coding.h"

namespace zarvok {
namespace {

std::string TagAt(const WaveHeader& header, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(header.data() + offset), 4);
}

// Every constant field of the header, by offset and width, for both profiles.
TEST(WaveHeaderTest, ConstantFieldsAndChunkLayout) {
  for (const ChannelProfile* profile : {&kStereoProfile, &kMonoProfile}) {
    WaveHeader header = BuildWaveHeader(*profile, 44100, 1000, 3088);
    EXPECT_EQ(TagAt(header, 0), "RIFF");
    EXPECT_EQ(DecodeFixed32(&header[4]), 3088U);
    EXPECT_EQ(TagAt(header, 8), "WAVE");
    EXPECT_EQ(TagAt(header, 12), "fmt ");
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
    for (std::size_t i = 102; i < 2088; ++i) ASSERT_EQ(header[i], 0) << "offset " << i;
    EXPECT_EQ(TagAt(header, 2088), "data");
    EXPECT_EQ(DecodeFixed32(&header[2092]), 1000U);
  }
}

struct ProfileCase {
  const ChannelProfile* profile;
  std::uint16_t channels;
  std::uint32_t avg_bytes_per_second;
  std::uint16_t block_align;
};

TEST(WaveHeaderTest, ProfileFieldsDoNotFollowTheSampleRate) {
  const ProfileCase cases[] = {
      {&kStereoProfile, 2, 45133, 524},
      {&kMonoProfile, 1, 22566, 262},
  };
  for (const ProfileCase& c : cases) {
    WaveHeader at22k = BuildWaveHeader(*c.profile, 22050, 90266, 92354);
    WaveHeader at44k = BuildWaveHeader(*c.profile, 44100, 90266, 92354);
    for (const WaveHeader* header : {&at22k, &at44k}) {
      EXPECT_EQ(DecodeFixed16(&(*header)[22]), c.channels);
      EXPECT_EQ(DecodeFixed32(&(*header)[90]), c.channels);
      EXPECT_EQ(DecodeFixed32(&(*header)[28]), c.avg_bytes_per_second);
      EXPECT_EQ(DecodeFixed16(&(*header)[32]), c.block_align);
    }
    // Only the sample rate fields and the frame count tell the two apart.
    for (std::size_t i = 0; i < kWaveHeaderSize; ++i) {
      bool rate_field = (i >= 24 && i < 28) || (i >= 86 && i < 90) || (i >= 94 && i < 98);
      if (!rate_field) {
        ASSERT_EQ(at22k[i], at44k[i]) << "offset " << i;
      }
    }
    EXPECT_EQ(DecodeFixed32(&at22k[24]), 22050U);
    EXPECT_EQ(DecodeFixed32(&at44k[86]), 44100U);
  }
}

struct FrameCase {
  const ChannelProfile* profile;
  std::uint32_t audio_length;
  std::uint32_t sample_rate;
  std::uint32_t frame_count;
};

TEST(WaveHeaderTest, FrameCountIsWholeSecondsTimesRateModulo2To32) {
  const FrameCase cases[] = {
      {&kStereoProfile, 2 * 45133, 44100, 2 * 44100},
      {&kMonoProfile, 2 * 45133, 44100, 4 * 44100},
      {&kStereoProfile, 45132, 44100, 0},
      {&kStereoProfile, 45133, 44100, 44100},
      {&kMonoProfile, 22565, 22050, 0},
      {&kMonoProfile, 22566, 22050, 22050},
      {&kStereoProfile, 2 * 45133, 0xFFFFFFFFU, 0xFFFFFFFEU},
      {&kStereoProfile, 0, 44100, 0},
      {&kMonoProfile, 1000000, 0, 0},
  };
  for (const FrameCase& c : cases) {
    WaveHeader header = BuildWaveHeader(*c.profile, c.sample_rate, c.audio_length, 0);
    EXPECT_EQ(DecodeFixed32(&header[94]), c.frame_count)
        << "audio " << c.audio_length << " rate " << c.sample_rate;
  }
}

}  // namespace
}  // namespace zarvok
