// --pcm: every sound decoded to 16-bit PCM, sample for sample as ffmpeg
// decodes the ADPCM file that the tool writes without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "samplekit/adpcm_encoder.h"
#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/expected_wave.h"
#include "support/sample_files.h"
#include "util/coding.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

// Runs the program with --pcm on generated sounds and checks the WAV files it writes. The
// reference takes a separate path: the same archive is extracted without --pcm, ffmpeg decodes
// those files, and its raw samples must equal the bytes after the 44-byte header. Further tests
// cover a damaged block, sample rates the header cannot hold, loose files and three channels.
// Helpers make the audio and wrap it as an entry, which a test then zips or writes loose. Expected
// sizes rest on one rule: a block of 262 bytes per channel decodes to 512 samples per channel, two
// bytes each.
constexpr std::size_t kPcmHeaderSize = 44;

// Blocks of random codes, every predictor 0 to 6, random deltas and header
// samples: where a shift instead of a division would show.
std::vector<std::uint8_t> RandomBlocks(std::uint8_t channels, std::size_t blocks, std::size_t tail,
                                       std::mt19937* random) {
  // In MS ADPCM each channel has 7 header bytes in a block, which include two samples; the other
  // 255 bytes hold two codes each, so 2 + 510 = 512 samples.
  const std::size_t block_size = 262U * channels;
  std::vector<std::uint8_t> audio(blocks * block_size + tail);
  // The distribution is over int because the standard does not allow a byte type there.
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t& b : audio) b = static_cast<std::uint8_t>(byte(*random));
  for (std::size_t start = 0; start < audio.size(); start += block_size) {
    for (std::size_t c = 0; c < channels && start + c < audio.size(); ++c) {
      // A block starts with one predictor index per channel, and random bytes would mostly be
      // invalid there. Counting through 0 to 6 keeps each one valid: in block 8 of a stereo sound
      // the channels get (8 + 0) % 7 = 1 and (8 + 1) % 7 = 2. The bound on start + c covers a tail
      // shorter than the channel count.
      audio[start + c] = static_cast<std::uint8_t>((start / block_size + c) % 7);
    }
  }
  return audio;
}

std::vector<std::uint8_t> Entry(std::uint8_t channels, std::uint32_t rate,
                                std::vector<std::uint8_t> audio) {
  samplekit::SoundEntryRecipe recipe;
  recipe.channel_count = channels;
  recipe.sample_rate = rate;
  // Must come before the move below, which leaves audio without its contents.
  recipe.audio_length = static_cast<std::uint32_t>(audio.size());
  recipe.audio = std::move(audio);
  return samplekit::MakeSoundEntry(recipe);
}

// Decodes to raw little-endian 16-bit samples with no header, so the result compares directly with
// the data part of a PCM file. -y lets the calls in a loop reuse one output path, and -nostdin
// keeps ffmpeg from reading the test's input.
std::vector<std::uint8_t> FfmpegDecode(const fs::path& wave, const fs::path& raw) {
  const std::string command = "ffmpeg -nostdin -v quiet -y -i '" + wave.string() +
                              "' -f s16le -acodec pcm_s16le '" + raw.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return ReadBytes(raw);
}

struct PcmCase {
  std::uint8_t channels;
  std::uint32_t rate;
  std::size_t blocks;
  // Counted over all channels together, as the whole block is: a stereo tail of 300 is 300 of 524
  // bytes.
  std::size_t tail;  // bytes of a short last block
  bool encoded;      // audio from the sample encoder, else random blocks
};

// The cases mix mono and stereo, encoded tones and random blocks, whole and cut last blocks. All
// go into one archive, so a single run also has to handle sounds of different shapes one after the
// other.
TEST(PcmTest, EverySampleEqualsFfmpegsAndTheHeaderIsStandard) {
  const PcmCase cases[] = {
      {1, 11025, 30, 0, true},   {2, 22050, 30, 100, true}, {1, 44100, 50, 0, false},
      {2, 44100, 50, 0, false},  {1, 22050, 20, 37, false}, {2, 11025, 20, 300, false},
      {1, 48000, 3, 261, false},
  };
  BinarySandbox sandbox;
  // The fixed seed repeats the same blocks on each run, so a failure can be reproduced.
  std::mt19937 random(20261218);
  ZipWriter zip;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const PcmCase& c = cases[i];
    std::vector<std::uint8_t> audio;
    if (c.encoded) {
      const std::vector<double> frequencies(c.channels, 330.0 + 110.0 * static_cast<double>(i));
      // The tone is made one block longer than the whole blocks need, so that the resize cuts real
      // codes instead of padding with zeros. Case 1 ends at 30 * 262 * 2 + 100 = 15820 bytes.
      audio = samplekit::EncodeMsAdpcm(
          samplekit::MakeTone(frequencies, c.rate, 512 * (c.blocks + 1)), c.channels);
      audio.resize(c.blocks * 262U * c.channels + c.tail);
    } else {
      audio = RandomBlocks(c.channels, c.blocks, c.tail, &random);
    }
    zip.Add("sound/" + std::to_string(i) + ".wav", Entry(c.channels, c.rate, audio));
  }
  WriteBytes(sandbox.root() / "mixed.iwd", zip.Finish());
  // These ADPCM files are what ffmpeg decodes below, so nothing can be compared if this run fails.
  // A directory of its own keeps them apart from the PCM files of the same names.
  ASSERT_EQ(sandbox.Run({"-n", "-q", "-o", "adpcm", "mixed.iwd"}).status, 0);
  RunResult pcm = sandbox.Run({"-n", "-q", "--pcm", "-o", "pcm", "mixed.iwd"});
  ASSERT_EQ(pcm.status, 0) << pcm.err;

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const PcmCase& c = cases[i];
    SCOPED_TRACE(i);
    const std::string name = "sound/" + std::to_string(i) + ".wav";
    const std::vector<std::uint8_t> expected =
        FfmpegDecode(sandbox.root() / "adpcm" / name, sandbox.root() / "expected.raw");
    const std::vector<std::uint8_t> file = ReadBytes(sandbox.root() / "pcm" / name);
    // Guards the iterator arithmetic below, which would run past the end of a file shorter than
    // the header.
    ASSERT_GE(file.size(), kPcmHeaderSize);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + kPcmHeaderSize, file.end()), expected);
    // The header, as a standard reader sees it.
    const std::string probe = "python3 -c \"import wave; w = wave.open('" +
                              (sandbox.root() / "pcm" / name).string() +
                              "'); print(w.getnchannels(), w.getframerate(), w.getsampwidth(), "
                              "w.getnframes())\" > '" +
                              (sandbox.root() / "probe.txt").string() + "'";
    ASSERT_EQ(std::system(probe.c_str()), 0);
    const std::vector<std::uint8_t> said = ReadBytes(sandbox.root() / "probe.txt");
    // Channels, rate, 2 bytes a sample and the frame count, ended by print's newline. Frames are
    // the reference bytes divided by the bytes of one frame, 4 for stereo.
    EXPECT_EQ(std::string(said.begin(), said.end()),
              std::to_string(c.channels) + " " + std::to_string(c.rate) + " 2 " +
                  std::to_string(expected.size() / (2U * c.channels)) + "\n");
    // The probe does not print this field, so it is read from the header itself. Stereo at 44100
    // gives 44100 * 2 * 2 = 176400.
    EXPECT_EQ(DecodeFixed32(&file[28]), c.rate * 2U * c.channels);  // byte rate
  }
}

TEST(PcmTest, ADamagedBlockIsNamedAndWrittenAsSilence) {
  BinarySandbox sandbox;
  std::mt19937 random(7);
  std::vector<std::uint8_t> audio = RandomBlocks(1, 4, 0, &random);
  // Blocks count from 0, so byte 524 opens the third one. Valid indexes end at 6, which makes 7
  // the first bad value.
  audio[2 * 262] = 7;  // block 2's predictor index
  ZipWriter zip;
  zip.Add("sound/bad.wav", Entry(1, 22050, audio));
  WriteBytes(sandbox.root() / "bad.iwd", zip.Finish());
  RunResult run = sandbox.Run({"-n", "--pcm", "bad.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zarvok: bad.iwd: sound/bad.wav: block 2: predictor index 7 is not "
                         "valid\n"),
            std::string::npos)
      << run.err;
  const std::vector<std::uint8_t> file = ReadBytes(sandbox.root() / "sound/bad.wav");
  // The damaged block keeps its place and length, so later samples do not shift: 44 + 4 * 1024 =
  // 4140 bytes.
  ASSERT_EQ(file.size(), kPcmHeaderSize + 4 * 512 * 2);
  // Cuts out one decoded mono block, 512 samples of 2 bytes. Block 2 covers bytes 2092 up to 3116.
  const auto block = [&](std::size_t n) {
    return std::vector<std::uint8_t>(
        file.begin() + static_cast<long>(kPcmHeaderSize + n * 1024),
        file.begin() + static_cast<long>(kPcmHeaderSize + (n + 1) * 1024));
  };
  EXPECT_EQ(block(2), std::vector<std::uint8_t>(1024, 0));
  // A block before the damage still has sound, so the silence above is not simply an output full
  // of zeros.
  EXPECT_NE(block(1), std::vector<std::uint8_t>(1024, 0));
}

// Rate 0, or one whose byte rate overflows its field, makes a header that
// readers refuse (ffmpeg: "Invalid sample rate"): damage, named, and the
// samples are there all the same.
TEST(PcmTest, ASampleRateThatNoPcmHeaderHoldsIsDamageAndTheSamplesAreWritten) {
  BinarySandbox sandbox;
  std::mt19937 random(11);
  // The four entries share this audio and differ only in rate, so the file with the good rate
  // serves as reference for the other three.
  const std::vector<std::uint8_t> audio = RandomBlocks(2, 3, 0, &random);
  ZipWriter zip;
  zip.Add("sound/fine.wav", Entry(2, 44100, audio));
  zip.Add("sound/zero.wav", Entry(2, 0, audio));
  zip.Add("sound/huge.wav", Entry(2, 0xFFFFFFFF, audio));
  // This is the first stereo rate that fails: one less gives 2^32 - 4 bytes a second, which still
  // fits the 32-bit field.
  zip.Add("sound/past.wav", Entry(2, 1U << 30, audio));  // 4 bytes a frame: 2^32 a second
  WriteBytes(sandbox.root() / "rates.iwd", zip.Finish());
  RunResult run = sandbox.Run({"-n", "-q", "--pcm", "rates.iwd"});
  EXPECT_EQ(run.status, 1);
  for (const char* line :
       {"zarvok: rates.iwd: sound/zero.wav: sample rate 0 does not fit a 16-bit PCM header; the "
        "samples are written all the same\n",
        "zarvok: rates.iwd: sound/huge.wav: sample rate 4294967295 does not fit a 16-bit PCM "
        "header; the samples are written all the same\n",
        "zarvok: rates.iwd: sound/past.wav: sample rate 1073741824 does not fit a 16-bit PCM "
        "header; the samples are written all the same\n"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
  }
  // Damage in the other entries must not be blamed on the good one.
  EXPECT_EQ(run.err.find("sound/fine.wav"), std::string::npos) << run.err;

  const std::vector<std::uint8_t> fine = ReadBytes(sandbox.root() / "sound/fine.wav");
  ASSERT_EQ(fine.size(), kPcmHeaderSize + 3 * 512 * 4);
  for (const char* name : {"sound/zero.wav", "sound/huge.wav", "sound/past.wav"}) {
    const std::vector<std::uint8_t> file = ReadBytes(sandbox.root() / name);
    // The sizes must match first, because std::equal takes only the start of the second range and
    // reads as far as the first one goes.
    ASSERT_EQ(file.size(), fine.size()) << name;
    EXPECT_TRUE(
        std::equal(file.begin() + kPcmHeaderSize, file.end(), fine.begin() + kPcmHeaderSize))
        << name;
  }

  // The same damage through -c, where the message names the input path with no archive in front.
  // Comparing the whole error text also shows that nothing else is reported.
  WriteBytes(sandbox.root() / "loose/zero.wav", Entry(1, 0, RandomBlocks(1, 2, 0, &random)));
  RunResult converted = sandbox.Run({"-c", "-p", "-o", "out", "loose/zero.wav"});
  EXPECT_EQ(converted.status, 1);
  EXPECT_EQ(converted.err,
            "zarvok: loose/zero.wav: sample rate 0 does not fit a 16-bit PCM header; the samples "
            "are written all the same\n");
  EXPECT_EQ(ReadBytes(sandbox.root() / "out/zero.wav").size(), kPcmHeaderSize + 2 * 512 * 2);
}

TEST(PcmTest, LooseEntriesAndOtherChannelCounts) {
  BinarySandbox sandbox;
  std::mt19937 random(3);
  const std::vector<std::uint8_t> stereo = Entry(2, 44100, RandomBlocks(2, 3, 0, &random));
  WriteBytes(sandbox.root() / "loose/shot.wav", stereo);
  RunResult converted = sandbox.Run({"-c", "-p", "-o", "out", "loose/shot.wav"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  const std::vector<std::uint8_t> file = ReadBytes(sandbox.root() / "out/shot.wav");
  // Three stereo blocks of 512 frames at 4 bytes each: 44 + 6144 = 6188 bytes.
  EXPECT_EQ(file.size(), kPcmHeaderSize + 3 * 512 * 4);
  EXPECT_EQ(DecodeFixed16(&file[20]), 1);  // format 1, PCM

  // Three channels: nothing to decode, the bare audio as without --pcm.
  const std::vector<std::uint8_t> three = testing::FilledSound(3, 500, 0x44);
  ZipWriter zip;
  zip.Add("sound/three.wav", three);
  WriteBytes(sandbox.root() / "three.iwd", zip.Finish());
  // Having nothing to decode is not damage, so the status stays 0.
  EXPECT_EQ(sandbox.Run({"-n", "-q", "--pcm", "three.iwd"}).status, 0);
  EXPECT_EQ(ReadBytes(sandbox.root() / "sound/three.wav"), testing::ExpectedFileFor(three));
}

}  // namespace
}  // namespace zarvok
