#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/expected_wave.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

constexpr const char* kArchiveProgress =
    "\nPlease wait... analyzing file..."
    "\nExtraction in proccess. It usually takes ~3 mins for one .iwd."
    "\nYou will get a notification message in this window when the current .iwd gets extracted."
    "\n\nDone!";
constexpr const char* kDoneBox = "\n[Zarvok]\nDone!\n";

std::vector<std::uint8_t> Sound(std::uint8_t channels, std::uint32_t length, std::uint8_t fill) {
  return testing::FilledSound(channels, length, fill);
}

std::vector<std::uint8_t> Expected(const std::vector<std::uint8_t>& entry) {
  return testing::ExpectedFileFor(entry);
}

std::string CannotOpenBox(const std::string& path) {
  return "\n[Zarvok: error] (warning)\nThe file " + path +
         " is broken or used by another application.\nThis file will be skipped.\n";
}

// Checks that every sample sound came out, byte for byte, beside the binary.
void ExpectSampleSounds(const fs::path& bin_dir) {
  for (const samplekit::SampleSound& sound : samplekit::SampleSounds()) {
    EXPECT_EQ(ReadBytes(bin_dir / sound.name), Expected(samplekit::MakeSampleSoundEntry(sound)))
        << sound.name;
  }
}

TEST(EndToEndTest, NoArgumentsPrintsWorkingAndEndsWithStatusOne) {
  BinarySandbox sandbox;
  RunResult run = sandbox.Run({});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Working");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FilesBelow(sandbox.bin_dir()), std::vector<std::string>{"zarvok"});
}

TEST(EndToEndTest, OneArchiveIsExtractedBesideTheExecutable) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "sample.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox.Run({"sample.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, std::string("Working\n\nOnto sample.iwd") + kArchiveProgress);
  EXPECT_EQ(run.err, kDoneBox);
  testing::ExpectSampleSoundsBelow(sandbox.bin_dir(), {"zarvok"});
}

TEST(EndToEndTest, UnreadableArchivesAreSkippedWithAWarningEach) {
  BinarySandbox sandbox;
  fs::create_directories(sandbox.root() / "a-directory.iwd");
  RunResult run = sandbox.Run({"missing.iwd", "100%s.iwd", "a-directory.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Working\n\nOnto missing.iwd\n\nOnto 100%s.iwd\n\nOnto a-directory.iwd");
  EXPECT_EQ(run.err, CannotOpenBox("missing.iwd") + CannotOpenBox("100%s.iwd") +
                         CannotOpenBox("a-directory.iwd") + kDoneBox);
}

TEST(EndToEndTest, NonZipArgumentEndsTheRunWithStatus64) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "first.iwd", samplekit::MakeSampleArchive());
  WriteBytes(sandbox.root() / "second.iwd", {'P'});
  WriteBytes(sandbox.root() / "third.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox.Run({"first.iwd", "second.iwd", "third.iwd"});
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out,
            std::string("Working\n\nOnto first.iwd") + kArchiveProgress + "\n\nOnto second.iwd");
  EXPECT_EQ(
      run.err,
      "\n[Zarvok] (warning)\nThe file second.iwd doesn't seem to be a legit COD:BO .iwd file.\n");
  ExpectSampleSounds(sandbox.bin_dir());
}

TEST(EndToEndTest, RelativePathsAndPatternsResolveFromTheStartingDirectory) {
  BinarySandbox sandbox;
  const fs::path work = sandbox.root() / "work";
  ZipWriter a;
  a.Add("sound/a/one.wav", Sound(1, 100, 0x11));
  ZipWriter b;
  b.Add("sound/b/two.wav", Sound(2, 200, 0x22));
  WriteBytes(work / "a.iwd", a.Finish());
  WriteBytes(work / "b.iwd", b.Finish());

  RunResult run = sandbox.Run({"a.iwd", "b.iwd"}, work);
  EXPECT_EQ(run.err, kDoneBox);
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "sound/a/one.wav"), Expected(Sound(1, 100, 0x11)));
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "sound/b/two.wav"), Expected(Sound(2, 200, 0x22)));

  RunResult pattern = sandbox.Run({"*.iwd", "none*.iwd"}, work);
  EXPECT_EQ(pattern.out.substr(0, 30), "Working\n\nOnto a.iwd\nPlease wai");
  EXPECT_NE(pattern.out.find("\n\nOnto b.iwd\nPlease wait"), std::string::npos);
  EXPECT_NE(pattern.out.find("\n\nOnto none*.iwd"), std::string::npos);
  EXPECT_EQ(pattern.err, CannotOpenBox("none*.iwd") + kDoneBox);
}

TEST(EndToEndTest, NothingIsCreatedOutsideTheExecutableDirectory) {
  BinarySandbox sandbox;
  ZipWriter zip;
  for (const char* name : {"../escape.wav", "sound/../../escape2.wav", "/tmp/zarvok-abs.wav",
                           "C:x.wav", "..\\escape3.wav"}) {
    zip.Add(name, Sound(1, 10, 0x33));
  }
  zip.Add("sound/kept.wav", Sound(1, 10, 0x33));
  WriteBytes(sandbox.root() / "evil.iwd", zip.Finish());
  RunResult run = sandbox.Run({"evil.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kDoneBox);
  EXPECT_EQ(FilesBelow(sandbox.root()),
            (std::vector<std::string>{".stderr", ".stdout", "bin/sound/kept.wav", "bin/zarvok",
                                      "evil.iwd"}));
  EXPECT_FALSE(fs::exists("/tmp/zarvok-abs.wav"));
}

TEST(EndToEndTest, ExistingOutputIsReplacedAndTheSamePathTwiceExtractsTwice) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.bin_dir() / "sound/music/tone_mono_22k.wav",
             std::vector<std::uint8_t>(500000, 0xCC));
  WriteBytes(sandbox.root() / "sample.iwd", samplekit::MakeSampleArchive());
  const std::string absolute = (sandbox.root() / "sample.iwd").string();
  RunResult run = sandbox.Run({absolute, absolute});
  EXPECT_EQ(run.out, "Working\n\nOnto " + absolute + kArchiveProgress + "\n\nOnto " + absolute +
                         kArchiveProgress);
  ExpectSampleSounds(sandbox.bin_dir());
}

TEST(EndToEndTest, TruncatedArchiveKeepsWhatIsWholeAndNamesTheRest) {
  BinarySandbox sandbox;
  ZipWriter zip;
  zip.Add("sound/whole.wav", Sound(2, 3000, 0x44));
  zip.Add("sound/cut.wav", Sound(2, 3000, 0x55));
  std::vector<std::uint8_t> archive = zip.LocalPart();
  archive.resize(archive.size() - 1000);
  WriteBytes(sandbox.root() / "cut.iwd", archive);
  RunResult run = sandbox.Run({"cut.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "sound/whole.wav"), Expected(Sound(2, 3000, 0x44)));
  EXPECT_FALSE(fs::exists(sandbox.bin_dir() / "sound/cut.wav"));
  EXPECT_NE(run.err.find("zarvok: cut.iwd: sound/cut.wav: at offset 5141: entry reaches past the "
                         "end of the archive; passed over"),
            std::string::npos)
      << run.err;
}

TEST(EndToEndTest, FileThatCannotBeWrittenIsReportedAndLeavesNoPartialFile) {
  BinarySandbox sandbox;
  ZipWriter zip;
  zip.Add("sound/big.wav", Sound(2, 20000, 0x66));
  zip.Add("sound/small.wav", Sound(1, 100, 0x77));
  zip.Add("sound/taken/x.wav", Sound(1, 100, 0x78));
  WriteBytes(sandbox.root() / "a.iwd", zip.Finish());
  WriteBytes(sandbox.bin_dir() / "sound/taken", {1, 2, 3});  // a file where a directory goes
  // File sizes over 8 KiB fail as on a full disk; the limit's signal is ignored.
  RunResult run = sandbox.RunWrapped(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""}, {"a.iwd"});
  EXPECT_EQ(run.status, 1);
  const std::string big = (sandbox.bin_dir() / "sound/big.wav").string();
  EXPECT_NE(run.err.find("zarvok: a.iwd: sound/big.wav: cannot write " + big + ": File too large"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("zarvok: a.iwd: sound/taken/x.wav: cannot write "), std::string::npos);
  EXPECT_FALSE(fs::exists(big));
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "sound/small.wav"), Expected(Sound(1, 100, 0x77)));
}

// Standard input a terminal: the box asks for Enter and waits for it.
TEST(EndToEndTest, MessageBoxWaitsForEnterOnATerminal) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "sample.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox.RunWrapped(
      {"/bin/sh", "-c", "printf '\\n' | exec script -qfec \"$0 $*\" /dev/null"}, {"sample.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("[Zarvok]\r\nDone!\r\nPress Enter to continue.\r\n"), std::string::npos)
      << run.out;
  ExpectSampleSounds(sandbox.bin_dir());
}

TEST(EndToEndTest, AnEntryNeverOverwritesTheArchiveBeingRead) {
  BinarySandbox sandbox;
  ZipWriter zip;
  zip.Add("sound/self.wav", Sound(1, 5000, 0x21));
  zip.Add("sound/other.wav", Sound(1, 5000, 0x22));
  const std::vector<std::uint8_t> archive = zip.Finish();
  // The archive sits exactly where its first entry would be written.
  const fs::path self = sandbox.bin_dir() / "sound/self.wav";
  WriteBytes(self, archive);
  RunResult run = sandbox.Run({self.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find("sound/self.wav: cannot write " + self.string() + ": it is a file being read"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(ReadBytes(self), archive);
  EXPECT_EQ(ReadBytes(sandbox.bin_dir() / "sound/other.wav"), Expected(Sound(1, 5000, 0x22)));
}

}  // namespace
}  // namespace zarvok
