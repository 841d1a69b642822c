/*
 * Composes whole sound files from made-up entries and checks sizes, header fields and audio bytes.
 * Each test describes an entry with Recipe, turns it into bytes with MakeSoundEntry, passes those
 * to ComposeSoundFile and flattens the result with FileBytes. In an entry as in a wave file the
 * audio starts at byte 2096, which is why offsets can be compared directly. Faulty entries are
 * made by shortening the entry or the recipe's audio.
 */
#include "wave/sound_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "samplekit/sound_entry.h"
#include "support/expected_wave.h"
#include "util/coding.h"

namespace zarvok {
namespace {

using samplekit::MakeSoundEntry;
using samplekit::SoundEntryRecipe;
using testing::ComposeSoundFile;
using testing::SoundFile;

// The values wrap at 256 (index 36 gives 255, index 37 gives 6). As 7 is odd, any 256 bytes in a
// row all differ, so shifted audio would show.
std::vector<std::uint8_t> Audio(std::size_t length) {
  std::vector<std::uint8_t> audio(length);
  for (std::size_t i = 0; i < length; ++i) audio[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return audio;
}

std::vector<std::uint8_t> FileBytes(const SoundFile& file) { return testing::SoundFileBytes(file); }

// audio_length is the recorded length and is kept apart from the audio itself, so a test can
// shorten one and leave the other.
SoundEntryRecipe Recipe(std::uint8_t channels, std::uint32_t length, std::size_t trailing = 0) {
  SoundEntryRecipe recipe;
  recipe.sample_rate = 44100;
  recipe.channel_count = channels;
  recipe.audio_length = length;
  recipe.audio = Audio(length);
  recipe.trailing_bytes = trailing;
  return recipe;
}

TEST(ComposeSoundFileTest, WaveFileIsHeaderThenTheAudioUnchanged) {
  for (std::uint8_t channels : {1, 2}) {
    std::vector<std::uint8_t> entry = MakeSoundEntry(Recipe(channels, 2 * 45133));
    std::vector<std::uint8_t> file = FileBytes(ComposeSoundFile(entry));
    ASSERT_EQ(file.size(), entry.size());
    EXPECT_EQ(DecodeFixed32(&file[4]), file.size() - 8);
    EXPECT_EQ(DecodeFixed16(&file[22]), channels);
    EXPECT_EQ(DecodeFixed32(&file[24]), 44100U);
    // 90,266 bytes are two seconds at the stereo rate of 45,133 bytes, but four at the mono rate
    // of 22,566 with 2 bytes left over.
    EXPECT_EQ(DecodeFixed32(&file[94]), (channels == 2 ? 2U : 4U) * 44100U);
    EXPECT_TRUE(std::equal(file.begin() + 2096, file.end(), entry.begin() + 2096));
  }
}

TEST(ComposeSoundFileTest, BytesAfterTheAudioAreLeftOutButCountInTheRiffSize) {
  std::vector<std::uint8_t> entry = MakeSoundEntry(Recipe(2, 5000, 4));
  std::vector<std::uint8_t> file = FileBytes(ComposeSoundFile(entry));
  ASSERT_EQ(file.size(), 2096U + 5000U);
  // 7,096 bytes are written, yet the RIFF size is 7,092 and not 7,088, because the 4 dropped bytes
  // still count.
  EXPECT_EQ(DecodeFixed32(&file[4]), file.size() - 8 + 4);
}

TEST(ComposeSoundFileTest, OtherChannelCountsGiveTheBareAudio) {
  for (std::uint8_t channels : {0, 3, 255}) {
    std::vector<std::uint8_t> entry = MakeSoundEntry(Recipe(channels, 300, 4));
    const SoundFile file = ComposeSoundFile(entry);
    EXPECT_FALSE(file.has_header);
    EXPECT_EQ(FileBytes(file), Audio(300));
    EXPECT_TRUE(FileBytes(ComposeSoundFile(MakeSoundEntry(Recipe(channels, 0)))).empty());
  }
}

TEST(ComposeSoundFileTest, HeaderOnlyFileForEmptyAudio) {
  std::vector<std::uint8_t> file = FileBytes(ComposeSoundFile(MakeSoundEntry(Recipe(1, 0))));
  ASSERT_EQ(file.size(), 2096U);
  EXPECT_EQ(DecodeFixed32(&file[94]), 0U);
  EXPECT_EQ(DecodeFixed32(&file[2092]), 0U);
}

TEST(ComposeSoundFileTest, BytesTheWriterDoesNotReadChangeNothing) {
  SoundEntryRecipe plain = Recipe(2, 1234);
  SoundEntryRecipe noisy = plain;
  // A channel count read wider than its one byte would take in this filler and no longer be 2.
  noisy.filler = 0xAB;  // also fills bytes 13 to 15 next to the channel count
  EXPECT_EQ(FileBytes(ComposeSoundFile(MakeSoundEntry(plain))),
            FileBytes(ComposeSoundFile(MakeSoundEntry(noisy))));
}

TEST(ComposeSoundFileTest, ShortEntryDataNeverReadPastTheirEnd) {
  // 2095 is one byte short of the header; each of these lengths must give the fault and no output
  // at all.
  for (std::size_t length : {0, 1, 12, 51, 2095}) {
    std::vector<std::uint8_t> entry = MakeSoundEntry(Recipe(2, 100));
    entry.resize(length);
    SoundFile file = ComposeSoundFile(entry);
    EXPECT_EQ(file.fault, SoundFileFault::kShorterThanHeader) << length;
    EXPECT_TRUE(FileBytes(file).empty());
  }
  // The header is there but the audio stops early: the sizes follow what is there.
  SoundEntryRecipe cut = Recipe(1, 1000);
  // The recorded length stays 1000 while only 600 bytes follow the header.
  cut.audio.resize(600);
  std::vector<std::uint8_t> entry = MakeSoundEntry(cut);
  SoundFile file = ComposeSoundFile(entry);
  EXPECT_EQ(file.fault, SoundFileFault::kAudioCutShort);
  std::vector<std::uint8_t> bytes = FileBytes(file);
  ASSERT_EQ(bytes.size(), 2096U + 600U);
  EXPECT_EQ(DecodeFixed32(&bytes[4]), bytes.size() - 8);
  EXPECT_EQ(DecodeFixed32(&bytes[98]), 600U);
  EXPECT_EQ(DecodeFixed32(&bytes[2092]), 600U);
}

}  // namespace
}  // namespace zarvok
