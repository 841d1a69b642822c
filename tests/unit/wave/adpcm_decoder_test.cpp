// The decoder must match ffmpeg sample for sample: each case writes an ADPCM
// WAVE file, has ffmpeg decode it and compares the bytes. The PCM header is
// checked here too, around the decoder's output.
#include "wave/adpcm_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "samplekit/adpcm_encoder.h"
#include "samplekit/sound_entry.h"
#include "support/files.h"
#include "util/coding.h"
#include "wave/pcm_wave_header.h"
#include "wave/wave_header.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;
using ByteVector = std::vector<std::uint8_t>;

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();  // one chunk

// A fresh directory for one test's files, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device seed;
    do {
      path_ = fs::temp_directory_path() / ("zarvok-adpcm-" + std::to_string(seed()));
    } while (!fs::create_directory(path_));
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct FfmpegOutput {
  int status = -1;
  ByteVector samples;  // interleaved s16le
  std::string log;
};

constexpr const char* kFfmpegInputName = "input.wav";

// What ffmpeg makes of `wave_file`, written to kFfmpegInputName in `dir`:
// its exit status, samples and messages.
FfmpegOutput FfmpegDecode(const ScratchDir& dir, const ByteVector& wave_file) {
  const fs::path input = dir.path() / kFfmpegInputName;
  const fs::path samples = dir.path() / "samples.raw";
  const fs::path log = dir.path() / "ffmpeg.log";
  WriteBytes(input, wave_file);
  const std::string command = "ffmpeg -nostdin -v error -i '" + input.string() +
                              "' -f s16le - > '" + samples.string() + "' 2> '" + log.string() + "'";
  FfmpegOutput output;
  output.status = std::system(command.c_str());
  output.samples = ReadBytes(samples);
  ByteVector log_bytes = ReadBytes(log);
  output.log.assign(log_bytes.begin(), log_bytes.end());
  return output;
}

const ChannelProfile& ProfileOf(unsigned channels) {
  return channels == 2 ? kStereoProfile : kMonoProfile;
}

// A header, then the audio behind it. Sized once and copied into: GCC 12 sees
// a read past the header's array in the vector's own range insert.
ByteVector HeaderThenAudio(std::span<const std::uint8_t> header, const ByteVector& audio) {
  ByteVector file(header.size() + audio.size());
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(audio.begin(), audio.end(), file.begin() + static_cast<std::ptrdiff_t>(header.size()));
  return file;
}

// The file the tool writes for a sound entry: its WAVE header, then the audio.
ByteVector AdpcmWaveFile(unsigned channels, std::uint32_t sample_rate, const ByteVector& audio) {
  const auto length = static_cast<std::uint32_t>(audio.size());
  const WaveHeader header =
      BuildWaveHeader(ProfileOf(channels), sample_rate, length,
                      static_cast<std::uint32_t>(kWaveHeaderSize - 8 + length));
  return HeaderThenAudio(header, audio);
}

// How a caller hands the decoder its input and output.
struct Feeding {
  std::size_t input_chunk;
  std::size_t output_capacity;
};

struct Decoded {
  ByteVector samples;
  std::vector<AdpcmFault> faults;
};

// Decodes as a streaming caller does: input arrives a chunk at a time, what
// a call leaves unconsumed is fed again in front of the next chunk, and
// output goes through a buffer of fixed size.
Decoded DecodeInChunks(unsigned channels, const ByteVector& audio, const Feeding& feeding) {
  AdpcmDecoder decoder(channels);
  Decoded decoded;
  ByteVector pending;
  ByteVector output(feeding.output_capacity);
  std::size_t fed = 0;
  bool input_ends = false;
  while (!input_ends) {
    const std::size_t take = std::min(feeding.input_chunk, audio.size() - fed);
    pending.insert(pending.end(), audio.begin() + fed, audio.begin() + fed + take);
    fed += take;
    input_ends = fed == audio.size();
    for (;;) {
      AdpcmDecodeResult result = decoder.Decode(pending, input_ends, output);
      decoded.samples.insert(decoded.samples.end(), output.begin(),
                             output.begin() + result.produced);
      if (result.fault) decoded.faults.push_back(*result.fault);
      pending.erase(pending.begin(), pending.begin() + result.consumed);
      if (result.consumed == 0) break;
    }
  }
  EXPECT_TRUE(pending.empty()) << pending.size() << " bytes left undecoded";
  return decoded;
}

// Where two sample streams first part, for a failure message that helps.
std::string FirstDifference(const ByteVector& ours, const ByteVector& theirs) {
  const std::size_t common = std::min(ours.size(), theirs.size());
  std::size_t i = 0;
  while (i < common && ours[i] == theirs[i]) ++i;
  if (i == common && ours.size() == theirs.size()) return "identical";
  return "first difference at sample " + std::to_string(i / 2) + " of " +
         std::to_string(ours.size() / 2) + " (ffmpeg: " + std::to_string(theirs.size() / 2) + ")";
}

void ExpectSameAsFfmpeg(unsigned channels, std::uint32_t sample_rate, const ByteVector& audio,
                        const ByteVector& samples, const std::string& label) {
  ScratchDir dir;
  FfmpegOutput ffmpeg = FfmpegDecode(dir, AdpcmWaveFile(channels, sample_rate, audio));
  // ffmpeg fails on a file whose only block is too short to yield a frame.
  if (!ffmpeg.samples.empty()) {
    ASSERT_EQ(ffmpeg.status, 0) << label << ": " << ffmpeg.log;
  }
  EXPECT_TRUE(samples == ffmpeg.samples)
      << label << ": " << FirstDifference(samples, ffmpeg.samples);
  EXPECT_EQ(AdpcmFrameCount(channels, audio.size()), ffmpeg.samples.size() / (2 * channels))
      << label;
}

struct ToneCase {
  unsigned channels;
  std::uint32_t sample_rate;
  std::size_t frames;
  Feeding feeding;
};

// Large buffers let the decoder take eight blocks' streams at once; small
// ones make it go block by block.
TEST(AdpcmDecoderTest, EncodedTonesDecodeAsInFfmpeg) {
  const ToneCase cases[] = {
      {1, 8000, 5000, {kWhole, 1 << 20}},  // 10 blocks
      {1, 22050, 22050, {1000, 4096}},    {1, 44100, 3 * 512, {262, 12288}},
      {2, 11025, 7000, {777, 8192}},      {2, 44100, 44100, {kWhole, 1 << 16}},  // 87 blocks
      {2, 48000, 512, {1, 5000}},
  };
  const double kFrequencies[] = {440.0, 1234.5};
  for (const ToneCase& c : cases) {
    const std::string label =
        std::to_string(c.channels) + " ch, " + std::to_string(c.sample_rate) + " Hz";
    std::vector<std::int16_t> tone = samplekit::MakeTone(
        std::span<const double>(kFrequencies, c.channels), c.sample_rate, c.frames);
    ByteVector audio = samplekit::EncodeMsAdpcm(tone, static_cast<int>(c.channels));
    Decoded decoded = DecodeInChunks(c.channels, audio, c.feeding);
    EXPECT_TRUE(decoded.faults.empty()) << label;
    ExpectSameAsFfmpeg(c.channels, c.sample_rate, audio, decoded.samples, label);
  }
}

// Blocks no encoder would write, to reach every path of the arithmetic:
// every predictor on each channel in turn, deltas from the smallest to
// negative ones, header samples at the extremes, and codes that keep the
// delta small (where truncation shows), random ones (where samples clamp)
// and runs of -8 (where the delta grows to its cap).
ByteVector RandomBlock(std::mt19937& random, unsigned channels, std::size_t number) {
  const std::int16_t kDeltas[] = {0, 1, 15, 16, 17, 255, 256, 4095, 32767, -1, -32768, 12345};
  const std::int16_t kSamples[] = {-32768, 32767, 0, -1, 1, -20000, 31111};
  const std::uint8_t kSmallCodes[] = {0x0, 0x1, 0x2, 0x3, 0xD, 0xE, 0xF};
  auto pick = [&random](const auto& table) {
    return table[std::uniform_int_distribution<std::size_t>(0, std::size(table) - 1)(random)];
  };
  auto any_sample = [&random]() {
    return static_cast<std::int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random));
  };
  ByteVector block(AdpcmBlockSize(channels));
  for (unsigned c = 0; c < channels; ++c) {
    block[c] = static_cast<std::uint8_t>((number + 3 * c) % 7);
    EncodeFixed16(&block[channels + 2 * c], static_cast<std::uint16_t>(pick(kDeltas)));
    for (std::size_t field : {3, 5}) {
      std::int16_t sample = random() % 2 ? pick(kSamples) : any_sample();
      EncodeFixed16(&block[field * channels + 2 * c], static_cast<std::uint16_t>(sample));
    }
  }
  for (std::size_t i = 7 * channels; i < block.size(); ++i) {
    switch (number % 3) {
      case 0:
        block[i] = static_cast<std::uint8_t>(pick(kSmallCodes) << 4 | pick(kSmallCodes));
        break;
      case 1:
        block[i] = static_cast<std::uint8_t>(random());
        break;
      default:
        block[i] = i < block.size() / 4 ? 0x88 : (i % 2 == 0 ? 0x1F : 0xF1);
        break;
    }
  }
  return block;
}

// `whole_blocks` random blocks, then the first `tail` bytes of one more.
ByteVector RandomAudio(unsigned channels, std::size_t whole_blocks, std::size_t tail) {
  std::mt19937 random(static_cast<std::uint32_t>(channels * 1000 + whole_blocks * 10 + tail));
  ByteVector audio;
  for (std::size_t n = 0; n <= whole_blocks; ++n) {
    ByteVector block = RandomBlock(random, channels, n);
    audio.insert(audio.end(), block.begin(),
                 block.begin() + (n < whole_blocks ? block.size() : tail));
  }
  return audio;
}

struct RandomCase {
  unsigned channels;
  std::size_t whole_blocks;
  std::size_t tail;  // bytes of a short last block
  Feeding feeding;
};

TEST(AdpcmDecoderTest, RandomBlocksAndShortLastBlocksDecodeAsInFfmpeg) {
  const RandomCase cases[] = {
      {1, 42, 0, {kWhole, 1 << 20}}, {1, 21, 7, {100, 4096}},  // the header alone: its two samples
      {1, 21, 100, {262, 4096}},     {1, 21, 261, {kWhole, 1 << 20}},
      {1, 21, 6, {1000, 4096}},  // shorter than a header: nothing
      {1, 0, 150, {kWhole, 4096}},   {2, 42, 0, {kWhole, 1 << 20}},
      {2, 21, 13, {524, 4096}},  // one frame; the right sample's high byte is missing
      {2, 21, 12, {1, 4096}},    // nothing
      {2, 21, 14, {999, 8192}},      {2, 21, 523, {kWhole, 1 << 16}},
      {2, 0, 300, {7, 4096}},
  };
  for (const RandomCase& c : cases) {
    const std::string label = std::to_string(c.channels) + " ch, " +
                              std::to_string(c.whole_blocks) + " blocks + " +
                              std::to_string(c.tail) + " bytes";
    ByteVector audio = RandomAudio(c.channels, c.whole_blocks, c.tail);
    Decoded decoded = DecodeInChunks(c.channels, audio, c.feeding);
    EXPECT_TRUE(decoded.faults.empty()) << label;
    ExpectSameAsFfmpeg(c.channels, 22050, audio, decoded.samples, label);
  }
}

struct Damage {
  std::size_t block;
  std::vector<std::uint8_t> predictors;  // one per channel
  std::uint8_t reported;
};

struct DamageCase {
  unsigned channels;
  std::size_t whole_blocks;
  std::size_t tail;
  std::vector<Damage> damage;
};

// ffmpeg drops the rest of a packet after a bad block, so the blocks around
// the damage are compared with ffmpeg's decoding of the good blocks alone.
TEST(AdpcmDecoderTest, BlockWithBadPredictorIsSilenceAndNamed) {
  const DamageCase cases[] = {
      {1, 20, 0, {{9, {7}, 7}}},
      {2, 5, 0, {{0, {3, 7}, 7}}},
      {2, 12, 100, {{1, {200, 9}, 200}, {6, {0, 8}, 8}, {12, {1, 7}, 7}}},  // and the short last
      {1, 3, 0, {{1, {255}, 255}, {2, {7}, 7}}},
  };
  // Whole, the good blocks go eight streams at a time; in pieces, one by one.
  const Feeding kFeedings[] = {{kWhole, 1 << 20}, {300, 8192}};
  for (const DamageCase& c : cases) {
    const std::string label =
        std::to_string(c.channels) + " ch, " + std::to_string(c.damage.size()) + " damaged";
    const std::size_t block_size = AdpcmBlockSize(c.channels);
    const std::size_t frame_size = 2 * c.channels;
    ByteVector audio = RandomAudio(c.channels, c.whole_blocks, c.tail);
    std::vector<bool> damaged(c.whole_blocks + 1, false);
    for (const Damage& d : c.damage) {
      std::copy(d.predictors.begin(), d.predictors.end(), audio.begin() + d.block * block_size);
      damaged[d.block] = true;
    }
    ByteVector good_blocks;
    for (std::size_t n = 0; n * block_size < audio.size(); ++n) {
      if (damaged[n]) continue;
      auto begin = audio.begin() + n * block_size;
      good_blocks.insert(good_blocks.end(), begin,
                         begin + std::min(block_size, audio.size() - n * block_size));
    }
    ScratchDir dir;
    FfmpegOutput ffmpeg = FfmpegDecode(dir, AdpcmWaveFile(c.channels, 44100, good_blocks));

    for (const Feeding& feeding : kFeedings) {
      Decoded decoded = DecodeInChunks(c.channels, audio, feeding);
      ASSERT_EQ(decoded.faults.size(), c.damage.size()) << label;
      for (std::size_t i = 0; i < c.damage.size(); ++i) {
        EXPECT_EQ(decoded.faults[i].block, c.damage[i].block) << label;
        EXPECT_EQ(decoded.faults[i].predictor, c.damage[i].reported) << label;
      }
      ASSERT_EQ(decoded.samples.size(), AdpcmFrameCount(c.channels, audio.size()) * frame_size);

      ByteVector around_damage;
      for (std::size_t n = 0, offset = 0; offset < decoded.samples.size(); ++n) {
        const std::size_t size =
            std::min(kAdpcmFramesPerBlock * frame_size, decoded.samples.size() - offset);
        auto begin = decoded.samples.begin() + offset;
        if (damaged[n]) {
          EXPECT_TRUE(std::all_of(begin, begin + size, [](std::uint8_t b) { return b == 0; }))
              << label << ": block " << n << " is not silent";
        } else {
          around_damage.insert(around_damage.end(), begin, begin + size);
        }
        offset += size;
      }
      EXPECT_TRUE(around_damage == ffmpeg.samples)
          << label << ": " << FirstDifference(around_damage, ffmpeg.samples);
    }
  }
}

struct FrameCountCase {
  unsigned channels;
  std::uint64_t audio_bytes;
  std::uint64_t frames;
};

// The counts ffmpeg 5.1 yielded for short blocks, and counts past 32 bits.
TEST(AdpcmDecoderTest, FrameCountOfShortBlocksAndLargeInputs) {
  const FrameCountCase cases[] = {
      {1, 0, 0},
      {1, 6, 0},
      {1, 7, 2},
      {1, 261, 510},
      {1, 262, 512},
      {1, 269, 514},
      {2, 12, 0},
      {2, 13, 1},
      {2, 14, 2},
      {2, 523, 511},
      {2, 524, 512},
      {2, 3 * 524 + 13, 1537},
      {2, 0xFFFFFFFF, 4196609259},
      {1, 262ULL << 32, 512ULL << 32},
      {0, 1000, 0},
      {3, 1000, 0},
  };
  for (const FrameCountCase& c : cases) {
    EXPECT_EQ(AdpcmFrameCount(c.channels, c.audio_bytes), c.frames)
        << c.channels << " ch, " << c.audio_bytes << " bytes";
  }
}

struct PcmHeaderCase {
  std::uint16_t channels;
  std::uint32_t sample_rate;
  std::uint64_t data_size;
  std::uint32_t riff_size;
  std::uint32_t byte_rate;
  std::uint16_t block_align;
  std::uint32_t data_field;
};

std::string TagAt(const PcmWaveHeader& header, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(header.data() + offset), 4);
}

TEST(PcmWaveHeaderTest, FieldsByOffsetWithSizesCappedAt32Bits) {
  constexpr std::uint32_t kMax = 0xFFFFFFFF;
  const PcmHeaderCase cases[] = {
      {1, 22050, 1000, 1036, 44100, 2, 1000},
      {2, 44100, 0, 36, 176400, 4, 0},
      {2, 48000, kMax - 36, kMax, 192000, 4, kMax - 36},
      {2, 48000, kMax - 35, kMax, 192000, 4, kMax - 35},
      {2, 44100, 1ULL << 34, kMax, 176400, 4, kMax},
      {2, kMax, 8, 44, kMax, 4, 8},
  };
  for (const PcmHeaderCase& c : cases) {
    PcmWaveHeader header = BuildPcmWaveHeader(c.channels, c.sample_rate, c.data_size);
    EXPECT_EQ(TagAt(header, 0), "RIFF");
    EXPECT_EQ(DecodeFixed32(&header[4]), c.riff_size);
    EXPECT_EQ(TagAt(header, 8), "WAVE");
    EXPECT_EQ(TagAt(header, 12), "fmt ");
    EXPECT_EQ(DecodeFixed32(&header[16]), 16U);
    EXPECT_EQ(DecodeFixed16(&header[20]), 1U);
    EXPECT_EQ(DecodeFixed16(&header[22]), c.channels);
    EXPECT_EQ(DecodeFixed32(&header[24]), c.sample_rate);
    EXPECT_EQ(DecodeFixed32(&header[28]), c.byte_rate);
    EXPECT_EQ(DecodeFixed16(&header[32]), c.block_align);
    EXPECT_EQ(DecodeFixed16(&header[34]), 16U);
    EXPECT_EQ(TagAt(header, 36), "data");
    EXPECT_EQ(DecodeFixed32(&header[40]), c.data_field) << c.data_size;
  }
}

TEST(PcmWaveHeaderTest, SampleRateFitsWhenItAndItsByteRateAreFieldsReadersTake) {
  struct RateCase {
    std::uint16_t channels;
    std::uint32_t sample_rate;
    bool fits;
  };
  const RateCase cases[] = {
      {1, 22050, true},       {2, 44100, true},       {1, 1, true},           {1, 0, false},
      {2, 0, false},          {1, 0xFFFFFFFF, false}, {2, 0xFFFFFFFF, false}, {1, 0x7FFFFFFF, true},
      {1, 0x80000000, false}, {2, 0x3FFFFFFF, true},  {2, 0x40000000, false},
  };
  for (const RateCase& c : cases) {
    EXPECT_EQ(PcmSampleRateFits(c.channels, c.sample_rate), c.fits)
        << c.channels << " ch, " << c.sample_rate;
  }
}

// Decoded audio behind the PCM header is a file that ffmpeg reads back as it
// was written, with the channels, rate and length it was made with.
TEST(PcmWaveHeaderTest, DecodedSoundAsPcmFileReadsBackInFfmpeg) {
  const double kFrequencies[] = {330.0, 880.0};
  ScratchDir dir;
  for (unsigned channels : {1U, 2U}) {
    const std::uint32_t sample_rate = channels == 1 ? 22050 : 44100;
    std::vector<std::int16_t> tone =
        samplekit::MakeTone(std::span<const double>(kFrequencies, channels), sample_rate, 3000);
    ByteVector audio = samplekit::EncodeMsAdpcm(tone, static_cast<int>(channels));
    Decoded decoded = DecodeInChunks(channels, audio, {kWhole, 1 << 20});
    PcmWaveHeader header = BuildPcmWaveHeader(static_cast<std::uint16_t>(channels), sample_rate,
                                              decoded.samples.size());
    const ByteVector file = HeaderThenAudio(header, decoded.samples);

    FfmpegOutput ffmpeg = FfmpegDecode(dir, file);
    EXPECT_EQ(ffmpeg.status, 0) << ffmpeg.log;
    EXPECT_TRUE(ffmpeg.samples == decoded.samples) << channels << " ch";

    const fs::path probe = dir.path() / "probe.txt";
    const std::string command =
        "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts "
        "-of csv=p=0 '" +
        (dir.path() / kFfmpegInputName).string() + "' > '" + probe.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ByteVector probed = ReadBytes(probe);
    const std::string frames = std::to_string(decoded.samples.size() / (2 * channels));
    EXPECT_EQ(std::string(probed.begin(), probed.end()),
              "pcm_s16le," + std::to_string(sample_rate) + "," + std::to_string(channels) + "," +
                  frames + "\n");
  }
}

}  // namespace
}  // namespace zarvok
