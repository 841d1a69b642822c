// Runs of the built binary, on every build there is: the Linux one, and the
// Windows one under Wine where it was built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/console_texts.h"
#include "support/expected_wave.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::CannotOpenBox;
using testing::FilesBelow;
using testing::kArchiveProgress;
using testing::kDoneBox;
using testing::ReadBytes;
using testing::RunResult;
using testing::Target;
using testing::WriteBytes;

std::vector<std::uint8_t> Sound(std::uint8_t channels, std::uint32_t length, std::uint8_t fill) {
  return testing::FilledSound(channels, length, fill);
}

std::vector<std::uint8_t> Expected(const std::vector<std::uint8_t>& entry) {
  return testing::ExpectedFileFor(entry);
}

class EndToEndTest : public ::testing::TestWithParam<Target> {
 protected:
  const Target& target() const { return GetParam(); }
  std::string Lines(const std::string& text) const { return target().Lines(text); }
  std::string Box(const std::string& block) const { return target().Box(block); }
  BinarySandbox sandbox_{GetParam()};
};

TEST_P(EndToEndTest, NoArgumentsPrintsWorkingAndEndsWithStatusOne) {
  RunResult run = sandbox_.Run({});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Working");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FilesBelow(sandbox_.bin_dir()), std::vector<std::string>{sandbox_.binary_name()});
}

TEST_P(EndToEndTest, OneArchiveIsExtractedBesideTheExecutable) {
  WriteBytes(sandbox_.root() / "sample.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox_.Run({"sample.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Lines(std::string("Working\n\nOnto sample.iwd") + kArchiveProgress));
  EXPECT_EQ(run.err, Box(kDoneBox));
  testing::ExpectSampleSoundsBelow(sandbox_.bin_dir(), {sandbox_.binary_name()});
}

TEST_P(EndToEndTest, UnreadableArchivesAreSkippedWithAWarningEach) {
  fs::create_directories(sandbox_.root() / "a-directory.iwd");
  RunResult run = sandbox_.Run({"missing.iwd", "100%s.iwd", "a-directory.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            Lines("Working\n\nOnto missing.iwd\n\nOnto 100%s.iwd\n\nOnto a-directory.iwd"));
  EXPECT_EQ(run.err, Box(CannotOpenBox("missing.iwd") + CannotOpenBox("100%s.iwd") +
                         CannotOpenBox("a-directory.iwd") + kDoneBox));
}

TEST_P(EndToEndTest, NonZipArgumentEndsTheRunWithStatus64) {
  WriteBytes(sandbox_.root() / "first.iwd", samplekit::MakeSampleArchive());
  WriteBytes(sandbox_.root() / "second.iwd", {'P'});
  WriteBytes(sandbox_.root() / "third.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox_.Run({"first.iwd", "second.iwd", "third.iwd"});
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, Lines(std::string("Working\n\nOnto first.iwd") + kArchiveProgress +
                           "\n\nOnto second.iwd"));
  EXPECT_EQ(run.err, Box(testing::NotZipBox("second.iwd")));
  testing::ExpectSampleSoundsBelow(sandbox_.bin_dir(), {sandbox_.binary_name()});
}

TEST_P(EndToEndTest, RelativePathsAndPatternsResolveFromTheStartingDirectory) {
  const fs::path work = sandbox_.root() / "work";
  ZipWriter a;
  a.Add("sound/a/one.wav", Sound(1, 100, 0x11));
  ZipWriter b;
  b.Add("sound/b/two.wav", Sound(2, 200, 0x22));
  WriteBytes(work / "a.iwd", a.Finish());
  WriteBytes(work / "b.iwd", b.Finish());

  RunResult run = sandbox_.Run({"a.iwd", "b.iwd"}, work);
  EXPECT_EQ(run.err, Box(kDoneBox));
  EXPECT_EQ(ReadBytes(sandbox_.bin_dir() / "sound/a/one.wav"), Expected(Sound(1, 100, 0x11)));
  EXPECT_EQ(ReadBytes(sandbox_.bin_dir() / "sound/b/two.wav"), Expected(Sound(2, 200, 0x22)));

  RunResult pattern = sandbox_.Run({"*.iwd", "none*.iwd"}, work);
  EXPECT_EQ(pattern.out, Lines(std::string("Working\n\nOnto a.iwd") + kArchiveProgress +
                               "\n\nOnto b.iwd" + kArchiveProgress + "\n\nOnto none*.iwd"));
  EXPECT_EQ(pattern.err, Box(CannotOpenBox("none*.iwd") + kDoneBox));
}

TEST_P(EndToEndTest, NothingIsCreatedOutsideTheExecutableDirectory) {
  ZipWriter zip;
  for (const char* name : {"../escape.wav", "sound/../../escape2.wav", "/tmp/zarvok-abs.wav",
                           "C:x.wav", "..\\escape3.wav", "\\escape4.wav"}) {
    zip.Add(name, Sound(1, 10, 0x33));
  }
  zip.Add("sound/kept.wav", Sound(1, 10, 0x33));
  WriteBytes(sandbox_.root() / "evil.iwd", zip.Finish());
  RunResult run = sandbox_.Run({"evil.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, Box(kDoneBox));
  EXPECT_EQ(FilesBelow(sandbox_.root()),
            (std::vector<std::string>{".stderr", ".stdout", "bin/sound/kept.wav",
                                      "bin/" + sandbox_.binary_name(), "evil.iwd"}));
  EXPECT_FALSE(fs::exists("/tmp/zarvok-abs.wav"));
}

TEST_P(EndToEndTest, ExistingOutputIsReplacedAndTheSamePathTwiceExtractsTwice) {
  WriteBytes(sandbox_.bin_dir() / "sound/music/tone_mono_22k.wav",
             std::vector<std::uint8_t>(500000, 0xCC));
  WriteBytes(sandbox_.root() / "sample.iwd", samplekit::MakeSampleArchive());
  const std::string absolute = (sandbox_.root() / "sample.iwd").string();
  RunResult run = sandbox_.Run({absolute, absolute});
  EXPECT_EQ(run.out, Lines("Working\n\nOnto " + absolute + kArchiveProgress + "\n\nOnto " +
                           absolute + kArchiveProgress));
  testing::ExpectSampleSoundsBelow(sandbox_.bin_dir(), {sandbox_.binary_name()});
}

TEST_P(EndToEndTest, TruncatedArchiveKeepsWhatIsWholeAndNamesTheRest) {
  ZipWriter zip;
  zip.Add("sound/whole.wav", Sound(2, 3000, 0x44));
  zip.Add("sound/cut.wav", Sound(2, 3000, 0x55));
  std::vector<std::uint8_t> archive = zip.LocalPart();
  archive.resize(archive.size() - 1000);
  WriteBytes(sandbox_.root() / "cut.iwd", archive);
  RunResult run = sandbox_.Run({"cut.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadBytes(sandbox_.bin_dir() / "sound/whole.wav"), Expected(Sound(2, 3000, 0x44)));
  EXPECT_FALSE(fs::exists(sandbox_.bin_dir() / "sound/cut.wav"));
  EXPECT_NE(run.err.find(Lines("zarvok: cut.iwd: sound/cut.wav: at offset 5141: entry reaches "
                               "past the end of the archive; passed over\n")),
            std::string::npos)
      << run.err;
}

TEST_P(EndToEndTest, AnEntryNeverOverwritesTheArchiveBeingRead) {
  ZipWriter zip;
  zip.Add("sound/self.wav", Sound(1, 5000, 0x21));
  zip.Add("sound/other.wav", Sound(1, 5000, 0x22));
  const std::vector<std::uint8_t> archive = zip.Finish();
  // The archive sits exactly where its first entry would be written.
  const fs::path self = sandbox_.bin_dir() / "sound/self.wav";
  WriteBytes(self, archive);
  RunResult run = sandbox_.Run({"-n", "bin/sound/self.wav"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zarvok: bin/sound/self.wav: sound/self.wav: cannot write "),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadBytes(self), archive);
  EXPECT_EQ(ReadBytes(sandbox_.bin_dir() / "sound/other.wav"), Expected(Sound(1, 5000, 0x22)));
}

INSTANTIATE_TEST_SUITE_P(Builds, EndToEndTest, ::testing::ValuesIn(testing::AllTargets()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return info.param.name;
                         });

// What only the Linux build can show: the system's reasons, limits set by a
// shell, a terminal.
class LinuxEndToEndTest : public ::testing::Test {
 protected:
  BinarySandbox sandbox_;
};

TEST_F(LinuxEndToEndTest, FileThatCannotBeWrittenIsReportedAndLeavesNoPartialFile) {
  ZipWriter zip;
  zip.Add("sound/big.wav", Sound(2, 20000, 0x66));
  zip.Add("sound/small.wav", Sound(1, 100, 0x77));
  zip.Add("sound/taken/x.wav", Sound(1, 100, 0x78));
  WriteBytes(sandbox_.root() / "a.iwd", zip.Finish());
  WriteBytes(sandbox_.bin_dir() / "sound/taken", {1, 2, 3});  // a file where a directory goes
  // File sizes over 8 KiB fail as on a full disk; the limit's signal is ignored.
  RunResult run = sandbox_.RunWrapped(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""}, {"a.iwd"});
  EXPECT_EQ(run.status, 1);
  const std::string big = (sandbox_.bin_dir() / "sound/big.wav").string();
  EXPECT_NE(run.err.find("zarvok: a.iwd: sound/big.wav: cannot write " + big + ": File too large"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("zarvok: a.iwd: sound/taken/x.wav: cannot write "), std::string::npos);
  EXPECT_FALSE(fs::exists(big));
  EXPECT_EQ(ReadBytes(sandbox_.bin_dir() / "sound/small.wav"), Expected(Sound(1, 100, 0x77)));
}

// Standard input a terminal: the box asks for Enter and waits for it.
TEST_F(LinuxEndToEndTest, MessageBoxWaitsForEnterOnATerminal) {
  WriteBytes(sandbox_.root() / "sample.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox_.RunWrapped(
      {"/bin/sh", "-c", "printf '\\n' | exec script -qfec \"$0 $*\" /dev/null"}, {"sample.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("[Zarvok]\r\nDone!\r\nPress Enter to continue.\r\n"), std::string::npos)
      << run.out;
  testing::ExpectSampleSoundsBelow(sandbox_.bin_dir(), {"zarvok"});
}

TEST_F(LinuxEndToEndTest, TheArchiveBeingReadIsNamedAsSuch) {
  ZipWriter zip;
  zip.Add("sound/self.wav", Sound(1, 5000, 0x21));
  const fs::path self = sandbox_.bin_dir() / "sound/self.wav";
  WriteBytes(self, zip.Finish());
  RunResult run = sandbox_.Run({self.string()});
  EXPECT_NE(
      run.err.find("sound/self.wav: cannot write " + self.string() + ": it is a file being read"),
      std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace zarvok
