// The options of the command line, on the built binary.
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
using testing::FilesBelow;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

using testing::kDoneBox;

std::vector<std::uint8_t> Sound(std::uint8_t channels, std::uint32_t length, std::uint8_t fill) {
  return testing::FilledSound(channels, length, fill);
}

using testing::ExpectSampleSoundsBelow;

class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() { WriteBytes(sandbox_.root() / "sample.iwd", samplekit::MakeSampleArchive()); }
  BinarySandbox sandbox_;
};

TEST_F(OptionsTest, OutputDirectoryRelativeAbsoluteAndImpossible) {
  fs::create_directories(sandbox_.root() / "work");
  RunResult relative =
      sandbox_.Run({"-o", "out/nested", "../sample.iwd"}, sandbox_.root() / "work");
  EXPECT_EQ(relative.status, 1);
  EXPECT_EQ(relative.err, kDoneBox);
  ExpectSampleSoundsBelow(sandbox_.root() / "work/out/nested");

  const fs::path absolute = sandbox_.root() / "abs";
  RunResult run = sandbox_.Run({"--output=" + absolute.string(), "sample.iwd"});
  EXPECT_EQ(run.status, 1);
  ExpectSampleSoundsBelow(absolute);
  EXPECT_EQ(FilesBelow(sandbox_.bin_dir()), std::vector<std::string>{"zarvok"});

  WriteBytes(sandbox_.root() / "a-file", {1});
  RunResult impossible = sandbox_.Run({"-o", "a-file/out", "sample.iwd"});
  EXPECT_EQ(impossible.status, 73);
  EXPECT_EQ(impossible.out, "");
  EXPECT_EQ(impossible.err,
            "zarvok: cannot create the output directory a-file/out: Not a directory\n");
}

TEST_F(OptionsTest, IncludePatternsInsideAndAcrossDirectories) {
  RunResult inside = sandbox_.Run({"-i", "sound/music/*", "sample.iwd"});
  EXPECT_EQ(inside.status, 1);
  EXPECT_EQ(FilesBelow(sandbox_.bin_dir()),
            (std::vector<std::string>{"sound/music/tone_mono_22k.wav",
                                      "sound/music/tone_stereo_44k.wav", "zarvok"}));
  fs::remove_all(sandbox_.bin_dir() / "sound");

  RunResult across = sandbox_.Run({"--include", "**/*mono*", "-i", "sound/*", "sample.iwd"});
  EXPECT_EQ(FilesBelow(sandbox_.bin_dir()),
            (std::vector<std::string>{"sound/music/tone_mono_22k.wav",
                                      "sound/weapons/rifle/shot_mono_44k.wav", "zarvok"}));
}

TEST_F(OptionsTest, ListWritesTheListingAloneAndNothingToDisk) {
  RunResult run = sandbox_.Run({"--list", "sample.iwd", "missing.iwd"});
  EXPECT_EQ(run.status, 1);  // one archive could not be read
  EXPECT_EQ(run.out,
            "sound/music/tone_mono_22k.wav\t1\t22050\t11528\t0.51\n"
            "sound/music/tone_stereo_44k.wav\t2\t44100\t45588\t1.01\n"
            "sound/weapons/rifle/shot_mono_44k.wav\t1\t44100\t11528\t0.51\n"
            "sound/voice/chatter_stereo_22k.wav\t2\t22050\t34060\t0.75\n"
            "sample.iwd\t4 sound entries\t102704 audio bytes\t2.79 s\n");
  EXPECT_EQ(run.err, testing::CannotOpenBox("missing.iwd"));
  EXPECT_EQ(FilesBelow(sandbox_.bin_dir()), std::vector<std::string>{"zarvok"});
  EXPECT_EQ(sandbox_.Run({"-l", "sample.iwd"}).status, 0);
}

TEST_F(OptionsTest, ConvertWritesLooseEntriesAndNeverOverAnInput) {
  const fs::path loose = sandbox_.root() / "loose";
  const std::vector<std::uint8_t> entry =
      samplekit::MakeSampleSoundEntry(samplekit::SampleSounds()[1]);
  WriteBytes(loose / "tone.wav", entry);
  WriteBytes(loose / "tone2.wax", entry);
  WriteBytes(loose / "notes.txt", {'h', 'i'});

  RunResult run = sandbox_.Run({"-c", "loose/tone.wav", "loose/notes.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zarvok: loose/notes.txt: does not begin with the sound marker; left alone\n");
  EXPECT_EQ(ReadBytes(sandbox_.bin_dir() / "tone.wav"), testing::ExpectedFileFor(entry));
  EXPECT_EQ(FilesBelow(sandbox_.bin_dir()), (std::vector<std::string>{"tone.wav", "zarvok"}));

  // The output directory is the inputs' own: tone.wav would land on itself.
  RunResult same = sandbox_.Run({"-c", "-o", "loose", "loose/tone.wav", "loose/tone2.wax"});
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.err,
            "zarvok: loose/tone.wav: cannot write loose/tone.wav: it is a file being read\n");
  EXPECT_EQ(ReadBytes(loose / "tone.wav"), entry);
  EXPECT_EQ(ReadBytes(loose / "tone2.wav"), testing::ExpectedFileFor(entry));
  EXPECT_EQ(sandbox_.Run({"-c", "-o", "fresh", "loose/tone.wav"}).status, 0);
}

TEST_F(OptionsTest, DoubleDashAndWrongOptions) {
  ZipWriter zip;
  zip.Add("sound/x.wav", Sound(1, 10, 0x11));
  WriteBytes(sandbox_.root() / "-dash.iwd", zip.Finish());
  RunResult dashed = sandbox_.Run({"-n", "--", "-dash.iwd"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_NE(dashed.out.find("\n\nOnto -dash.iwd\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(sandbox_.bin_dir() / "sound/x.wav"));

  RunResult unknown = sandbox_.Run({"--frobnicate", "sample.iwd"});
  EXPECT_EQ(unknown.status, 64);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "zarvok: unknown option '--frobnicate'; see 'zarvok --help'\n");
  EXPECT_FALSE(fs::exists(sandbox_.bin_dir() / "sound/music"));
}

TEST_F(OptionsTest, HelpAndVersion) {
  RunResult help = sandbox_.Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: zarvok [OPTIONS] ARCHIVE.iwd...\n", 0), 0U);
  EXPECT_NE(help.out.find("--include PATTERN"), std::string::npos);
  EXPECT_EQ(help.err, "");
  RunResult version = sandbox_.Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zarvok 1.0.0\n");
}

// Under a pseudo-terminal: progress is drawn, and a summary follows each archive.
TEST_F(OptionsTest, ProgressAndSummaryOnlyOnATerminal) {
  ZipWriter zip;
  zip.Add("../unsafe.wav", Sound(1, 10, 0x11));
  zip.Add("sound/full.wav", Sound(2, 20000, 0x22));
  zip.Add("sound/kept.wav", Sound(1, 100, 0x33));
  WriteBytes(sandbox_.root() / "mixed.iwd", zip.Finish());
  const std::vector<std::string> through_pty = {
      "/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec script -qfec \"$0 $*\" /dev/null"};

  RunResult piped = sandbox_.Run({"mixed.iwd"});
  EXPECT_EQ(piped.err.find("sound files written"), std::string::npos);
  EXPECT_EQ(piped.err.find("[1/3]"), std::string::npos);

  RunResult pty = sandbox_.RunWrapped(through_pty, {"-n", "mixed.iwd"});
  EXPECT_NE(pty.out.find("\r[1/3] ../unsafe.wav"), std::string::npos) << pty.out;
  EXPECT_NE(pty.out.find("zarvok: mixed.iwd: 1 sound files written (2196 bytes); passed over: "
                         "1 unsafe names, 0 unsupported, 0 damaged; 1 write failures"),
            std::string::npos)
      << pty.out;
  EXPECT_EQ(pty.out.find("Press Enter"), std::string::npos);  // -n: the box does not wait
}

}  // namespace
}  // namespace zarvok
