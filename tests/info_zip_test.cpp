// Archives packed by Info-ZIP's zip, with its default extra fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "support/binary_run.h"
#include "support/expected_wave.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::ReadBytes;
using testing::WriteBytes;

TEST(InfoZipTest, StoredArchiveGivesEverySoundByteForByte) {
  BinarySandbox sandbox;
  const fs::path tree = sandbox.root() / "tree";
  std::string text = samplekit::kSampleText;
  WriteBytes(tree / samplekit::kSampleTextName, {text.begin(), text.end()});
  for (const samplekit::SampleSound& sound : samplekit::SampleSounds()) {
    WriteBytes(tree / sound.name, samplekit::MakeSampleSoundEntry(sound));
  }
  const std::string command = "cd '" + tree.string() +
                              "' && zip -q -0 -r ../packed.iwd " + samplekit::kSampleTextName +
                              " sound";
  ASSERT_EQ(std::system(command.c_str()), 0) << "zip is needed for this test";

  ASSERT_EQ(sandbox.Run({"packed.iwd"}).status, 1);
  std::vector<std::string> expected{"zarvok"};
  for (const samplekit::SampleSound& sound : samplekit::SampleSounds()) {
    expected.push_back(sound.name);
    EXPECT_EQ(ReadBytes(sandbox.bin_dir() / sound.name),
              testing::ExpectedFileFor(samplekit::MakeSampleSoundEntry(sound)))
        << sound.name;
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesBelow(sandbox.bin_dir()), expected);
}

}  // namespace
}  // namespace zarvok
