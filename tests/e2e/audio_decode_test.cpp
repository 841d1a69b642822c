// Extracted files must play: a real decoder turns them back into the tones
// that were encoded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "support/binary_run.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using testing::BinarySandbox;
using testing::ReadBytes;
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

}  // namespace
}  // namespace zarvok
