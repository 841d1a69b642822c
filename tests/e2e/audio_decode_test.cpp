// Extracted files must play: a real decoder turns them back into the tones
// that were encoded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "samplekit/adpcm_encoder.h"
#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using testing::BinarySandbox;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

double SignalToNoiseDb(const std::vector<std::int16_t>& reference,
                       const std::vector<std::int16_t>& decoded) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const auto expected = static_cast<double>(reference[i]);
    const double miss = expected - static_cast<double>(decoded[i]);
    signal += expected * expected;
    noise += miss * miss;
  }
  return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

TEST(AudioDecodeTest, FfmpegDecodesEveryExtractedSoundBackToItsTone) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "sample.iwd", samplekit::MakeSampleArchive());
  ASSERT_EQ(sandbox.Run({"sample.iwd"}).status, 0);

  for (const samplekit::SampleSound& sound : samplekit::SampleSounds()) {
    const fs::path wave = sandbox.root() / sound.name;
    const fs::path raw = sandbox.root() / "decoded.raw";
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + wave.string() +
                                "' -f s16le -acodec pcm_s16le '" + raw.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg could not decode " << sound.name;

    std::vector<std::uint8_t> bytes = ReadBytes(raw);
    std::vector<std::int16_t> decoded(bytes.size() / 2);
    std::memcpy(decoded.data(), bytes.data(), decoded.size() * 2);
    std::vector<std::int16_t> tone =
        samplekit::MakeTone(sound.frequencies, sound.sample_rate, sound.frames);
    // Whole blocks of 512 frames, the last one padded with silence.
    ASSERT_GE(decoded.size(), tone.size()) << sound.name;
    ASSERT_LT(decoded.size(), tone.size() + 512 * sound.frequencies.size()) << sound.name;
    decoded.resize(tone.size());
    EXPECT_GT(SignalToNoiseDb(tone, decoded), 30.0) << sound.name;
  }
}

// The output of a command run with its standard error in a file of its own:
// what it printed there, or "(did not run)" when it failed.
std::string StandardErrorOf(const std::string& command, const fs::path& err) {
  if (std::system((command + " 2> '" + err.string() + "'").c_str()) != 0) return "(did not run)";
  const std::vector<std::uint8_t> bytes = ReadBytes(err);
  return {bytes.begin(), bytes.end()};
}

// Away from 44,100 Hz the header's byte rate is the rate the blocks play at:
// ffprobe reads the header without a warning, and ffmpeg decodes every
// block's frames without an error. (At its warning level ffmpeg's decoder
// guesses the channel layout and finds several blocks in a packet, for
// every file alike, those at 44,100 Hz too.)
TEST(AudioDecodeTest, FfmpegReadsA22050HzFileAtItsByteRateWithoutAWarning) {
  struct Case {
    std::uint8_t channels;
    std::uint32_t bytes_per_second;
  };
  constexpr std::uint32_t kRate = 22050;
  constexpr std::size_t kBlocks = 90;
  BinarySandbox sandbox;
  for (const Case& c : {Case{1, 11283}, Case{2, 22566}}) {
    samplekit::SoundEntryRecipe recipe;
    recipe.channel_count = c.channels;
    recipe.sample_rate = kRate;
    const std::vector<double> frequencies(c.channels, 440.0);
    recipe.audio = samplekit::EncodeMsAdpcm(samplekit::MakeTone(frequencies, kRate, 512 * kBlocks),
                                            c.channels);
    ASSERT_EQ(recipe.audio.size(), kBlocks * 262 * c.channels);
    recipe.audio_length = static_cast<std::uint32_t>(recipe.audio.size());
    samplekit::ZipWriter zip;
    zip.Add("sound/tone.wav", samplekit::MakeSoundEntry(recipe));
    WriteBytes(sandbox.root() / "tone.iwd", zip.Finish());
    ASSERT_EQ(sandbox.Run({"-q", "tone.iwd"}).status, 0);

    const fs::path wave = sandbox.root() / "sound/tone.wav";
    const fs::path probe = sandbox.root() / "probe.txt";
    const fs::path err = sandbox.root() / "err.txt";
    EXPECT_EQ(StandardErrorOf("ffprobe -v warning -select_streams a:0 -show_entries "
                              "stream=bit_rate -of default=nw=1:nk=1 '" +
                                  wave.string() + "' > '" + probe.string() + "'",
                              err),
              "");
    const std::vector<std::uint8_t> bit_rate = ReadBytes(probe);
    EXPECT_EQ(std::string(bit_rate.begin(), bit_rate.end()),
              std::to_string(8 * c.bytes_per_second) + "\n")
        << int{c.channels} << " channels";

    const fs::path raw = sandbox.root() / "decoded.raw";
    EXPECT_EQ(StandardErrorOf("ffmpeg -nostdin -v error -y -i '" + wave.string() +
                                  "' -f s16le -acodec pcm_s16le '" + raw.string() + "'",
                              err),
              "");
    EXPECT_EQ(ReadBytes(raw).size(), std::size_t{512} * kBlocks * 2 * c.channels);
  }
}

// The listing's seconds are what a player plays: ffmpeg's decoded frames over
// the rate, with whole blocks and a short last one.
TEST(AudioDecodeTest, ListedSecondsAreTheDecodedLength) {
  struct Case {
    std::uint8_t channels;
    std::uint32_t rate;
    std::uint32_t audio_bytes;
  };
  const Case cases[] = {
      {1, 11025, 262 * 40 + 100}, {2, 11025, 524 * 40 + 200}, {1, 22050, 262 * 90},
      {2, 22050, 524 * 90 + 13},  {1, 44100, 262 * 200 + 8},  {2, 44100, 524 * 170 + 523},
  };
  BinarySandbox sandbox;
  samplekit::ZipWriter zip;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    samplekit::SoundEntryRecipe recipe;
    recipe.channel_count = cases[i].channels;
    recipe.sample_rate = cases[i].rate;
    recipe.audio_length = cases[i].audio_bytes;
    const std::vector<double> frequencies(cases[i].channels, 440.0);
    recipe.audio = samplekit::EncodeMsAdpcm(
        samplekit::MakeTone(frequencies, cases[i].rate, 512 * 201), cases[i].channels);
    recipe.audio.resize(cases[i].audio_bytes);
    zip.Add("sound/" + std::to_string(i) + ".wav", samplekit::MakeSoundEntry(recipe));
  }
  WriteBytes(sandbox.root() / "rates.iwd", zip.Finish());
  RunResult listed = sandbox.Run({"-l", "rates.iwd"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  ASSERT_EQ(sandbox.Run({"-q", "rates.iwd"}).status, 0);

  std::istringstream lines(listed.out);
  std::string header;
  ASSERT_TRUE(std::getline(lines, header));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::string duration = line.substr(line.rfind('\t') + 1);

    const fs::path wave = sandbox.root() / ("sound/" + std::to_string(i) + ".wav");
    const fs::path raw = sandbox.root() / "decoded.raw";
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + wave.string() +
                                "' -f s16le -acodec pcm_s16le '" + raw.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const double frames = static_cast<double>(ReadBytes(raw).size()) / (2.0 * cases[i].channels);
    // m:ss.sss, to the nearest millisecond.
    const long milliseconds = std::lround(frames / cases[i].rate * 1000);
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%ld:%02ld.%03ld", milliseconds / 60000,
                  milliseconds / 1000 % 60, milliseconds % 1000);
    EXPECT_EQ(duration, expected) << line;
  }
}

}  // namespace
}  // namespace zarvok
