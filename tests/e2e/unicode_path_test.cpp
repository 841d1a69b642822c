// Names that Info-ZIP's Unicode Path field (0x7075) spells in UTF-8, on
// every build: the Linux one, and the Windows one under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/expected_wave.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

using samplekit::UnicodePathField;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::ReadBytes;
using testing::RunResult;
using testing::Target;
using testing::WriteBytes;

std::vector<std::uint8_t> MonoSound(std::uint32_t length, std::uint8_t fill) {
  return testing::FilledSound(1, length, fill);
}

class UnicodePathTest : public ::testing::TestWithParam<Target> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() is already valid
  // in this initializer. Each test instance gets a fixture of its own, hence a separate sandbox
  // for each build.
  BinarySandbox sandbox_{GetParam()};
};

// Each header name in code page 437 ("ö" is 0x94, "é" 0x82, "ï" 0x8b), the
// field giving another name in UTF-8.
std::vector<std::uint8_t> Archive() {
  ZipWriter zip;
  const std::string both = "sound/caf\x82.wav";
  zip.Add(both, MonoSound(100, 0x41),
          {.extra = UnicodePathField(both, "sound/ドア.wav"),
           .central_extra = UnicodePathField(both, "sound/ドア.wav")});
  // Info-ZIP's field carries a CRC-32 of the header name it was made for, and a reader drops the
  // field when the two disagree. The test therefore expects naïve.wav, decoded from the header's
  // 0x8b, and no stale.wav.
  const std::string stale = "sound/na\x8bve.wav";
  zip.Add(stale, MonoSound(110, 0x42),
          {.extra = UnicodePathField(stale, "sound/stale.wav", 0x0BADF00D),
           .central_extra = UnicodePathField(stale, "sound/stale.wav", 0x0BADF00D)});
  // Only the central directory has the field here. It must be enough by itself to turn the
  // header's "ö" into ø.wav.
  const std::string central = "sound/\x94.wav";
  zip.Add(central, MonoSound(120, 0x43),
          {.central_extra = UnicodePathField(central, "sound/ø.wav")});
  // Two spellings of one name that the fields explain: no damage.
  const std::string local = "sound/File 2 - \xf6.wav";
  const std::string listed = "sound/File 2 - \x94.wav";
  // The local header spells "ö" as 0xf6 (Latin-1), the central one as 0x94. Each field is built
  // from the name in its own header, because that is the name its checksum has to match.
  zip.Add(local, MonoSound(130, 0x44),
          {.extra = UnicodePathField(local, "sound/File 2 - ö.wav"),
           .central_extra = UnicodePathField(listed, "sound/File 2 - ö.wav"),
           .central_name = listed});
  return zip.Finish();
}

TEST_P(UnicodePathTest, EntriesAreWrittenListedAndPickedByTheFieldsName) {
  const Target& target = GetParam();
  WriteBytes(sandbox_.root() / "unicode.iwd", Archive());
  RunResult run = sandbox_.Run({"-n", "-q", "unicode.iwd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("zarvok:"), std::string::npos) << run.err;
  // The list is complete, so a file under a replaced header name would fail it too. Names stand in
  // byte order: "F", "n", then ø (0xC3...) and ド (0xE3...).
  EXPECT_EQ(FilesBelow(sandbox_.out_dir() / "sound"),
            (std::vector<std::string>{"File 2 - ö.wav", "naïve.wav", "ø.wav", "ドア.wav"}));
  EXPECT_EQ(ReadBytes(sandbox_.out_dir() / "sound/ドア.wav"),
            testing::ExpectedFileFor(MonoSound(100, 0x41)));
  EXPECT_EQ(ReadBytes(sandbox_.out_dir() / "sound/File 2 - ö.wav"),
            testing::ExpectedFileFor(MonoSound(130, 0x44)));

  // The pattern can only match names taken from the fields: the headers of these two entries begin
  // with "caf" and "ö" after the directory. The total covers the picked entries alone: 2196 + 2216
  // = 4412.
  RunResult listed = sandbox_.Run({"-l", "-i", "sound/[ドø]*", "unicode.iwd"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            target.Lines("name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration\n"
                         "sound/ドア.wav\t2196\tstored\t2025-01-01\t12:00:00\t22050\t1\t0:00.009\n"
                         "sound/ø.wav\t2216\tstored\t2025-01-01\t12:00:00\t22050\t1\t0:00.010\n"
                         "unicode.iwd\t4412\t-\t-\t-\t-\t-\t0:00:00\ttotal: 2 sound entries\n"))
      << listed.err;
}

INSTANTIATE_TEST_SUITE_P(Builds, UnicodePathTest, ::testing::ValuesIn(testing::AllTargets()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           // This becomes the suffix of the test's name, so it must be unique
                           // among the targets and hold only ASCII letters, digits and
                           // underscores.
                           return info.param.name;
                         });

}  // namespace
}  // namespace zarvok
