// The options of the command line and the exit statuses, on the built binary.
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
using testing::ExpectSampleSoundsBelow;
using testing::FilesBelow;
using testing::kDoneBox;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

std::vector<std::uint8_t> Sound(std::uint8_t channels, std::uint32_t length, std::uint8_t fill) {
  return testing::FilledSound(channels, length, fill);
}

// Runs start in work/, which holds the sample archive; output goes there too.
class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() { WriteBytes(work() / "sample.iwd", samplekit::MakeSampleArchive()); }
  fs::path work() const { return sandbox_.root() / "work"; }
  RunResult Run(const std::vector<std::string>& args) const { return sandbox_.Run(args, work()); }
  // The files below work/ other than the sample archive.
  std::vector<std::string> Written() const {
    std::vector<std::string> files = FilesBelow(work());
    std::erase(files, "sample.iwd");
    return files;
  }
  BinarySandbox sandbox_;
};

TEST_F(OptionsTest, OutputDirectoryRelativeAbsoluteAndImpossible) {
  RunResult relative = Run({"-o", "out/nested", "sample.iwd"});
  EXPECT_EQ(relative.status, 0);
  EXPECT_EQ(relative.err, testing::SampleSummary("sample.iwd") + kDoneBox);
  ExpectSampleSoundsBelow(work() / "out/nested");

  const fs::path absolute = sandbox_.root() / "abs";
  RunResult run = Run({"--output=" + absolute.string(), "sample.iwd"});
  EXPECT_EQ(run.status, 0);
  ExpectSampleSoundsBelow(absolute);
  EXPECT_EQ(FilesBelow(sandbox_.bin_dir()), std::vector<std::string>{"zarvok"});

  WriteBytes(work() / "a-file", {1});
  RunResult impossible = Run({"-o", "a-file/out", "sample.iwd"});
  EXPECT_EQ(impossible.status, 73);
  EXPECT_EQ(impossible.out, "");
  EXPECT_EQ(impossible.err,
            "zarvok: cannot create the output directory a-file/out: Not a directory\n");
}

TEST_F(OptionsTest, OptionsMayFollowThePaths) {
  RunResult run = Run({"sample.iwd", "-o", "out", "-n", "-q"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");  // -q: no progress texts
  EXPECT_EQ(run.err, kDoneBox);
  ExpectSampleSoundsBelow(work() / "out");
}

TEST_F(OptionsTest, IncludeAndExcludePatternsMatchAcrossDirectories) {
  RunResult inside = Run({"-i", "sound/music/*", "sample.iwd"});
  EXPECT_EQ(inside.status, 0);
  EXPECT_EQ(Written(), (std::vector<std::string>{"sound/music/tone_mono_22k.wav",
                                                 "sound/music/tone_stereo_44k.wav"}));
  fs::remove_all(work() / "sound");

  RunResult across = Run({"--include", "*mono*", "-x", "*/music/*", "sample.iwd"});
  EXPECT_EQ(across.status, 0);
  EXPECT_EQ(Written(), std::vector<std::string>{"sound/weapons/rifle/shot_mono_44k.wav"});
  fs::remove_all(work() / "sound");

  RunResult every = Run({"-i", "*.wav", "sample.iwd"});
  EXPECT_EQ(every.status, 0);
  EXPECT_EQ(Written().size(), samplekit::SampleSounds().size());
}

TEST_F(OptionsTest, APatternThatMatchesNothingIsNamedAndFailsTheRun) {
  RunResult run = Run({"-n", "-i", "sound/music/*", "-i", "sound/nothing/*", "-x", "*.ogg",
                       "sample.iwd", "sample.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zarvok: no entry matched 'sound/nothing/*'\n"
                         "zarvok: no entry matched '*.ogg'\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("'sound/music/*'"), std::string::npos);
  EXPECT_EQ(Written().size(), 2U);

  RunResult listed = Run({"-l", "-i", "nothing", "sample.iwd"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.err, "zarvok: no entry matched 'nothing'\n");
}

TEST_F(OptionsTest, ListWritesTheListingAloneAndNothingToDisk) {
  RunResult run = Run({"--list", "sample.iwd", "missing.iwd"});
  EXPECT_EQ(run.status, 1);  // one archive could not be read
  EXPECT_EQ(
      run.out,
      "name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration\n"
      "sound/music/tone_mono_22k.wav\t13624\tstored\t2025-01-01\t12:00:00\t22050\t1\t0:01.022\n"
      "sound/music/tone_stereo_44k.wav\t47684\tstored\t2025-01-01\t12:00:00\t44100\t2\t0:01.010\n"
      "sound/weapons/rifle/shot_mono_44k.wav\t13624\tstored\t2025-01-01\t12:00:00\t44100\t1\t"
      "0:00.511\n"
      "sound/voice/chatter_stereo_22k.wav\t36156\tstored\t2025-01-01\t12:00:00\t22050\t2\t"
      "0:01.509\n"
      "sample.iwd\t111088\t-\t-\t-\t-\t-\t0:00:04\ttotal: 4 sound entries\n");
  EXPECT_EQ(run.err, testing::CannotOpenLine("missing.iwd", "No such file or directory") +
                         testing::CannotOpenBox("missing.iwd"));
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(Run({"-l", "sample.iwd"}).status, 0);
}

// Names cannot forge lines or send control sequences, on stdout or stderr.
TEST_F(OptionsTest, NamesWithControlCharactersAreShownEscaped) {
  ZipWriter zip;
  zip.Add("sound/tab\there.wav", Sound(1, 262, 0x11));
  zip.Add("sound/new\nline/\x1b[2J.wav", Sound(1, 262, 0x11));
  zip.Add("../bad\nname.wav", Sound(1, 10, 0x11));
  WriteBytes(work() / "odd.iwd", zip.Finish());
  RunResult listed = Run({"-l", "odd.iwd"});
  EXPECT_EQ(listed.status, 1);  // the unsafe name
  EXPECT_EQ(listed.out,
            "name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration\n"
            "sound/tab\\there.wav\t2358\tstored\t2025-01-01\t12:00:00\t22050\t1\t0:00.023\n"
            "sound/new\\nline/\\x1b[2J.wav\t2358\tstored\t2025-01-01\t12:00:00\t22050\t1\t"
            "0:00.023\n"
            "../bad\\nname.wav\t2106\tstored\t2025-01-01\t12:00:00\t-\t-\t-\tpassed over: unsafe "
            "name (parent directory)\n"
            "odd.iwd\t4716\t-\t-\t-\t-\t-\t0:00:00\ttotal: 2 sound entries\n");

  RunResult written = Run({"-n", "odd.iwd"});
  EXPECT_NE(written.err.find("zarvok: odd.iwd: ../bad\\nname.wav: unsafe name"), std::string::npos)
      << written.err;
  EXPECT_TRUE(fs::exists(work() / "sound/tab\there.wav"));
  EXPECT_TRUE(fs::exists(work() / "sound/new\nline/\x1b[2J.wav"));
}

TEST_F(OptionsTest, OutputThatCannotBeWrittenIsReported) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-l", "sample.iwd"}, std::vector<std::string>{"--help"}}) {
    std::string command = "exec \"$0\" \"$@\" > /dev/full";
    RunResult run = sandbox_.RunWrapped({"/bin/sh", "-c", command}, args, work());
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.err, "zarvok: cannot write to standard output: No space left on device\n")
        << args[0];
  }
}

TEST_F(OptionsTest, ConvertWritesLooseEntriesAndNeverOverAnInput) {
  const fs::path loose = work() / "loose";
  const std::vector<std::uint8_t> entry =
      samplekit::MakeSampleSoundEntry(samplekit::SampleSounds()[1]);
  WriteBytes(loose / "tone.wav", entry);
  WriteBytes(loose / "tone2.wax", entry);
  WriteBytes(loose / "notes.txt", {'h', 'i'});

  RunResult run = Run({"-c", "loose/tone.wav", "loose/notes.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zarvok: loose/notes.txt: does not begin with the sound marker; left alone\n");
  EXPECT_EQ(ReadBytes(work() / "tone.wav"), testing::ExpectedFileFor(entry));

  // The output directory is the inputs' own: tone.wav would land on itself.
  RunResult same = Run({"-c", "-o", "loose", "loose/tone.wav", "loose/tone2.wax"});
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.err,
            "zarvok: loose/tone.wav: cannot write loose/tone.wav: it is a file being read\n");
  EXPECT_EQ(ReadBytes(loose / "tone.wav"), entry);
  EXPECT_EQ(ReadBytes(loose / "tone2.wav"), testing::ExpectedFileFor(entry));
  EXPECT_EQ(Run({"-c", "-o", "fresh", "loose/tone.wav"}).status, 0);
}

TEST_F(OptionsTest, TwoConvertedInputsNeverShareAnOutput) {
  const std::vector<std::uint8_t> first = Sound(1, 100, 0x11);
  WriteBytes(work() / "a/shot.wav", first);
  WriteBytes(work() / "b/shot.wav", Sound(2, 100, 0x22));
  RunResult run = Run({"-c", "-o", "out", "a/shot.wav", "b/shot.wav"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      "zarvok: b/shot.wav: would be written as out/shot.wav, as a/shot.wav is; not written\n");
  EXPECT_EQ(ReadBytes(work() / "out/shot.wav"), testing::ExpectedFileFor(first));
}

TEST_F(OptionsTest, DoubleDashAndWrongOptions) {
  ZipWriter zip;
  zip.Add("sound/x.wav", Sound(1, 10, 0x11));
  WriteBytes(work() / "-dash.iwd", zip.Finish());
  RunResult dashed = Run({"-n", "--", "-dash.iwd"});
  EXPECT_EQ(dashed.status, 0);
  EXPECT_NE(dashed.out.find("\n\nOnto -dash.iwd\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(work() / "sound/x.wav"));

  RunResult unknown = Run({"--frobnicate", "sample.iwd"});
  EXPECT_EQ(unknown.status, 64);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "zarvok: unknown option '--frobnicate'; see 'zarvok --help'\n");
  EXPECT_FALSE(fs::exists(work() / "sound/music"));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-l"}, std::vector<std::string>{"-n", "-o", "out"}}) {
    RunResult none = Run(args);
    EXPECT_EQ(none.status, 64);
    EXPECT_NE(none.err.find("zarvok: no archive given; see 'zarvok --help'\n"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(work() / "out"));
}

TEST_F(OptionsTest, HelpAndVersion) {
  RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: zarvok [OPTIONS] ARCHIVE.iwd...\n", 0), 0U);
  EXPECT_NE(help.out.find("--include PATTERN"), std::string::npos);
  EXPECT_NE(help.out.find("--exclude PATTERN"), std::string::npos);
  EXPECT_EQ(help.err, "");
  RunResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zarvok 1.0.0\n");
}

// Under a pseudo-terminal: progress is drawn, and standard error's lines
// never join the end of standard output's texts.
TEST_F(OptionsTest, ProgressOnATerminalAndTheSummaryAlways) {
  ZipWriter zip;
  zip.Add("../unsafe.wav", Sound(1, 10, 0x11));
  zip.Add("sound/full.wav", Sound(2, 20000, 0x22));
  zip.Add("sound/kept.wav", Sound(1, 100, 0x33));
  WriteBytes(work() / "mixed.iwd", zip.Finish());
  const std::string summary =
      "zarvok: mixed.iwd: 1 sound files written (2196 bytes); passed over: 1 unsafe names, 0 "
      "unsupported, 0 damaged; 1 write failures";
  const std::vector<std::string> limited = {"/bin/sh", "-c",
                                            "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""};

  RunResult piped = sandbox_.RunWrapped(limited, {"mixed.iwd"}, work());
  EXPECT_EQ(piped.status, 1);
  EXPECT_NE(piped.err.find(summary + "\n"), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find("1/3 entries"), std::string::npos);
  EXPECT_EQ(sandbox_.RunWrapped(limited, {"-q", "mixed.iwd"}, work()).err.find(summary),
            std::string::npos);

  const std::vector<std::string> through_pty = {
      "/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec script -qfec \"$0 $*\" /dev/null"};
  RunResult pty = sandbox_.RunWrapped(through_pty, {"-n", "mixed.iwd"}, work());
  EXPECT_NE(pty.out.find("\r1/3 entries  2.1/26.1 KiB  8%  ../unsafe.wav"), std::string::npos)
      << pty.out;
  EXPECT_NE(pty.out.find("Done!\r\n" + summary), std::string::npos) << pty.out;
  EXPECT_EQ(pty.out.find("Press Enter"), std::string::npos);  // -n: the box does not wait

  // Both streams into one file: each stderr line starts a line of its own.
  sandbox_.RunWrapped(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\" > both 2>&1"},
      {"-n", "mixed.iwd"}, work());
  const std::vector<std::uint8_t> both = ReadBytes(work() / "both");
  const std::string text(both.begin(), both.end());
  EXPECT_NE(text.find("gets extracted.\nzarvok: mixed.iwd: ../unsafe.wav"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace zarvok
