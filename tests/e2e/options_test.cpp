// The options of the command line and the exit statuses, on the built binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "support/binary_run.h"
#include "support/console_texts.h"
#include "support/expected_wave.h"
#include "support/held_run.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::ExpectSampleSoundsBelow;
using testing::FilesBelow;
using testing::FilledSound;
using testing::kDoneBox;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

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
  EXPECT_EQ(relative.err, testing::SampleSummary("sample.iwd", "out/nested/") + kDoneBox);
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
  EXPECT_EQ(run.err, "");  // and no "Done!" block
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
  EXPECT_NE(run.err.find("zarvok: no entry matched 'sound/nothing/*'\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("'sound/music/*'"), std::string::npos);
  EXPECT_EQ(run.err.find("'*.ogg'"), std::string::npos);  // it left nothing out: no problem
  EXPECT_EQ(Written().size(), 2U);

  RunResult listed = Run({"-l", "-i", "nothing", "sample.iwd"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.err, "zarvok: no entry matched 'nothing'\n");
}

// A pattern is matched against the whole run: one that matches in any archive
// has no line, whichever archive it was, in every mode.
TEST_F(OptionsTest, APatternMatchedInAnyArchiveOfTheRunIsNoProblem) {
  ZipWriter other;
  other.Add("other/x.wav", FilledSound(2, 64, 0x03));  // valid ADPCM blocks, for -t
  WriteBytes(work() / "other.iwd", other.Finish());
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"-n", "-q", "-o", "out"}, {"-l"}, {"-t", "-q"}}) {
    SCOPED_TRACE(mode.front());
    for (const bool with_unmatched : {false, true}) {
      std::vector<std::string> args = mode;
      for (const char* option : {"-i", "other/*", "-i", "sound/music/*", "-x", "*stereo*"}) {
        args.emplace_back(option);
      }
      if (with_unmatched) args.insert(args.end(), {"-i", "nothing"});
      args.insert(args.end(), {"sample.iwd", "other.iwd"});
      const RunResult run = Run(args);
      EXPECT_EQ(run.status, with_unmatched ? 1 : 0);
      EXPECT_EQ(run.err, with_unmatched ? "zarvok: no entry matched 'nothing'\n" : "");
    }
  }
  const std::vector<std::string> written = Written();
  EXPECT_NE(std::find(written.begin(), written.end(), "out/other/x.wav"), written.end());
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
  zip.Add("sound/tab\there.wav", FilledSound(1, 262, 0x11));
  zip.Add("sound/new\nline/\x1b[2J.wav", FilledSound(1, 262, 0x11));
  zip.Add("../bad\nname.wav", FilledSound(1, 10, 0x11));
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
            "zarvok: loose/tone.wav: cannot write loose/tone.wav: it is a file being read; use -o "
            "DIR, or --in-place to replace each file by its converted one\n");
  EXPECT_EQ(ReadBytes(loose / "tone.wav"), entry);
  EXPECT_EQ(ReadBytes(loose / "tone2.wav"), testing::ExpectedFileFor(entry));
  EXPECT_EQ(Run({"-c", "-o", "fresh", "loose/tone.wav"}).status, 0);
}

// What is there is written, and the damage shows in the status as it does
// for an archive's entry.
TEST_F(OptionsTest, ConvertedEntryWithItsAudioCutShortIsWrittenAndShowsInTheStatus) {
  samplekit::SoundEntryRecipe recipe;
  recipe.channel_count = 1;
  recipe.audio_length = 500;
  recipe.audio.assign(200, 0x5A);
  const std::vector<std::uint8_t> cut = samplekit::MakeSoundEntry(recipe);
  WriteBytes(work() / "loose/cut.wav", cut);
  RunResult run = Run({"-c", "-o", "out", "loose/cut.wav"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zarvok: loose/cut.wav: audio cut short: 200 of 500 bytes present; wrote those\n");
  EXPECT_EQ(ReadBytes(work() / "out/cut.wav"), testing::ExpectedFileFor(cut));
}

TEST_F(OptionsTest, TwoConvertedInputsNeverShareAnOutput) {
  const std::vector<std::uint8_t> first = FilledSound(1, 100, 0x11);
  WriteBytes(work() / "a/shot.wav", first);
  WriteBytes(work() / "b/shot.wav", FilledSound(2, 100, 0x22));
  RunResult run = Run({"-c", "-o", "out", "a/shot.wav", "b/shot.wav"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      "zarvok: b/shot.wav: would be written as out/shot.wav, as a/shot.wav is; not written\n");
  EXPECT_EQ(ReadBytes(work() / "out/shot.wav"), testing::ExpectedFileFor(first));
}

TEST_F(OptionsTest, DoubleDashAndWrongOptions) {
  ZipWriter zip;
  zip.Add("sound/x.wav", FilledSound(1, 10, 0x11));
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
  zip.Add("../unsafe.wav", FilledSound(1, 10, 0x11));
  zip.Add("sound/full.wav", FilledSound(2, 20000, 0x22));
  zip.Add("sound/kept.wav", FilledSound(1, 100, 0x33));
  WriteBytes(work() / "mixed.iwd", zip.Finish());
  const std::string summary =
      "zarvok: mixed.iwd: 1 sound file written below ./ (2.1 KiB); passed over: 1 unsafe "
      "name; 1 write failure";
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

// In a terminal, with nothing ever typed, every run ends by itself: the boxes
// are blocks on standard error that wait for no key, -n or not.
TEST_F(OptionsTest, ARunInATerminalNeverWaitsForAKey) {
  WriteBytes(work() / "text.iwd", {'h', 'i'});
  struct TerminalCase {
    std::vector<std::string> args;
    int status;
    std::string shown;  // a block the terminal shows
  };
  const TerminalCase cases[] = {
      {{"sample.iwd"}, 0, "[Zarvok]\r\nDone!\r\n"},
      {{"-n", "sample.iwd"}, 0, "[Zarvok]\r\nDone!\r\n"},
      {{"missing.iwd", "sample.iwd"}, 1, "[Zarvok: error] (warning)\r\nThe file missing.iwd"},
      {{"text.iwd", "sample.iwd"}, 64, "[Zarvok] (warning)\r\nThe file text.iwd"},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = sandbox_.RunInTerminal(c.args, work());
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Press Enter"), std::string::npos) << run.out;
  }
}

// -q leaves out the progress texts and line, the summary and the message
// blocks; every problem still has its line and its status.
TEST_F(OptionsTest, QuietSaysOnlyWhatWentWrong) {
  WriteBytes(work() / "text.iwd", {'h', 'i'});
  // Its first byte is that of "PK", its second is not.
  WriteBytes(work() / "px.iwd", {'P', 'X', 3, 4, 20, 0, 0, 0});
  struct QuietCase {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const QuietCase cases[] = {
      {{"-q", "-o", "out", "sample.iwd"}, 0, ""},
      {{"-q", "-n", "-o", "out", "sample.iwd"}, 0, ""},
      {{"-q", "-o", "out", "missing.iwd", "sample.iwd"},
       1,
       testing::CannotOpenLine("missing.iwd", "No such file or directory")},
      {{"-q", "-o", "out", "text.iwd"},
       64,
       "zarvok: text.iwd: not a ZIP archive (it does not begin with \"PK\")\n"},
      {{"-q", "-o", "out", "px.iwd"},
       64,
       "zarvok: px.iwd: not a ZIP archive (it does not begin with \"PK\")\n"},
      {{"-q", "-o", "out", "-i", "nothing", "sample.iwd"},
       1,
       "zarvok: no entry matched 'nothing'\n"},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // Nor is the progress line drawn on a terminal.
  const RunResult shown = sandbox_.RunInTerminal({"-q", "-o", "out", "sample.iwd"}, work());
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, "");
}

// Only a selection that came to nothing is a problem: an -x pattern that
// left nothing out has no line and changes no status, in every mode.
TEST_F(OptionsTest, AnExcludeThatLeftNothingOutIsNoProblem) {
  struct PatternCase {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string nothing = "zarvok: no entry matched 'nothing'\n";
  const PatternCase cases[] = {
      {{"-q", "-o", "out", "-x", "*.ogg", "sample.iwd"}, 0, ""},
      {{"-l", "-x", "*.ogg", "sample.iwd"}, 0, ""},
      {{"-q", "-o", "out", "-x", "*.ogg", "-x", "*music*", "sample.iwd"}, 0, ""},
      {{"-q", "-o", "out", "-i", "nothing", "-x", "*.ogg", "sample.iwd"}, 1, nothing},
      {{"-l", "-i", "nothing", "sample.iwd"}, 1, nothing},
      {{"-q", "-o", "out", "-i", "*music*", "-i", "nothing", "sample.iwd"}, 1, nothing},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

// A file that is not a ZIP archive ends the run with 64, and one line names
// the arguments it left alone.
TEST_F(OptionsTest, ANotZipFileNamesWhatItCutShort) {
  WriteBytes(work() / "text.iwd", {'h', 'i'});
  struct CutCase {
    std::vector<std::string> args;
    std::string last_line;  // the last line on standard error
  };
  const std::string not_zip =
      "zarvok: text.iwd: not a ZIP archive (it does not begin with \"PK\")\n";
  const CutCase cases[] = {
      {{"-q", "text.iwd", "b.iwd", "c.iwd"}, "zarvok: not processed: b.iwd, c.iwd\n"},
      {{"-q", "sample.iwd", "text.iwd", "sample.iwd"}, "zarvok: not processed: sample.iwd\n"},
      {{"-q", "sample.iwd", "text.iwd"}, not_zip},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 64);
    ASSERT_GE(run.err.size(), c.last_line.size());
    EXPECT_EQ(run.err.substr(run.err.size() - c.last_line.size()), c.last_line);
  }
  // Without -q the box is still shown, before the line.
  const RunResult boxed = Run({"text.iwd", "b.iwd"});
  EXPECT_EQ(boxed.err, not_zip + testing::NotZipBox("text.iwd") + "zarvok: not processed: b.iwd\n");
}

// On a terminal the run's last text ends its line, so that the prompt
// starts on its own; in a file or a pipe the texts stay as they always were.
TEST_F(OptionsTest, OnATerminalTheLastTextEndsItsLine) {
  struct EndCase {
    std::vector<std::string> wrapper;
    std::vector<std::string> args;
    std::string end;  // how the terminal's text ends
  };
  const std::vector<std::string> err_to_file = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>err"};
  const EndCase cases[] = {
      // Both streams on the terminal: the "Done!" block ends the line.
      {{}, {"-o", "out", "sample.iwd"}, "entry not written\r\n\r\n[Zarvok]\r\nDone!\r\n"},
      {{},
       {"-o", "out", "-i", "nothing", "sample.iwd"},
       "zarvok: no entry matched 'nothing'\r\n\r\n[Zarvok]\r\nDone!\r\n"},
      {{}, {"-o", "out"}, "Working\r\nzarvok: no archive given; see 'zarvok --help'\r\n"},
      // Standard error elsewhere: the tool ends the line itself.
      {err_to_file, {"-o", "out", "sample.iwd"}, "gets extracted.\r\n\r\nDone!\r\n"},
      {err_to_file, {"-o", "out"}, "Working\r\n"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = sandbox_.RunInTerminal(c.args, work(), c.wrapper);
    ASSERT_GE(run.out.size(), c.end.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - c.end.size()), c.end);
  }
  // Into a file: no line end after the last text.
  EXPECT_EQ(Run({"-o", "out"}).out, "Working");
}

// Counts are worded as counts ("1 sound file", "2 sound files"), a CRC-32
// mismatch shows in the summary as the status says, and the summary names
// the directory the files went to.
TEST_F(OptionsTest, TheSummaryCountsEveryProblemInWords) {
  ZipWriter zip;
  zip.Add("sound/good.wav", FilledSound(1, 100, 0x11));
  zip.Add("sound/bad.wav", FilledSound(1, 100, 0x22), {.crc32 = 5});
  zip.Add("../away.wav", FilledSound(1, 10, 0x33));
  WriteBytes(work() / "one.iwd", zip.Finish());
  ZipWriter two;
  two.Add("sound/a.wav", FilledSound(1, 100, 0x11), {.crc32 = 5});
  two.Add("sound/b.wav", FilledSound(1, 100, 0x11), {.crc32 = 6});
  two.Add("../a.wav", FilledSound(1, 10, 0x33));
  two.Add("../b.wav", FilledSound(1, 10, 0x33));
  WriteBytes(work() / "two.iwd", two.Finish());
  struct SummaryCase {
    std::vector<std::string> args;
    std::string summary;
  };
  const SummaryCase cases[] = {
      {{"-o", "out", "one.iwd"},
       "zarvok: one.iwd: 2 sound files written below out/ (4.3 KiB); passed over: 1 unsafe "
       "name; 1 CRC-32 mismatch\n"},
      {{"-o", "deep/er/", "two.iwd"},
       "zarvok: two.iwd: 2 sound files written below deep/er/ (4.3 KiB); passed over: 2 unsafe "
       "names; 2 CRC-32 mismatches\n"},
      {{"-i", "sound/good.wav", "one.iwd"},
       "zarvok: one.iwd: 1 sound file written below ./ (2.1 KiB)\n"},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
  }
}

// Long options as getopt_long takes them: a unique prefix stands for the
// option; an ambiguous one names the candidates, a slip names the option meant.
TEST_F(OptionsTest, LongOptionsByPrefixAndSlipsNamed) {
  struct SpellingCase {
    std::vector<std::string> args;
    int status;
    std::string out_start;
    std::string err;
  };
  const SpellingCase cases[] = {
      {{"--vers"}, 0, "zarvok 1.0.0\n", ""},
      {{"--li", "sample.iwd"}, 0, "name\tsize\tmethod\t", ""},
      {{"--lsit", "sample.iwd"},
       64,
       "",
       "zarvok: unknown option '--lsit'; did you mean '--list'?\n"},
      {{"--ver", "sample.iwd"},
       64,
       "",
       "zarvok: option '--ver' is ambiguous; it could be '--version' or '--verbose'; see "
       "'zarvok --help'\n"},
      {{"--frobnicate", "sample.iwd"},
       64,
       "",
       "zarvok: unknown option '--frobnicate'; see 'zarvok --help'\n"},
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.substr(0, c.out_start.size()), c.out_start);
    if (c.out_start.empty()) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_TRUE(Written().empty());
}

// "-" is standard input, a pipe or a file behind it; the lines call it so.
TEST_F(OptionsTest, ADashReadsTheArchiveFromStandardInput) {
  struct InputCase {
    std::string command;  // how standard input is given
    std::vector<std::string> args;
  };
  const InputCase cases[] = {
      {"exec \"$0\" \"$@\" < sample.iwd", {"-o", "file", "-"}},
      {"cat sample.iwd | \"$0\" \"$@\"", {"-o", "pipe", "-"}},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.command);
    const RunResult run = sandbox_.RunWrapped({"/bin/sh", "-c", c.command}, c.args, work());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\n\nOnto standard input\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, testing::SampleSummary("standard input", c.args[1] + "/") + kDoneBox);
    ExpectSampleSoundsBelow(work() / c.args[1]);
  }
  const RunResult listed =
      sandbox_.RunWrapped({"/bin/sh", "-c", "cat sample.iwd | \"$0\" \"$@\""}, {"-l", "-"}, work());
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("\nstandard input\t111088\t"), std::string::npos) << listed.out;

  const RunResult text = sandbox_.RunWrapped({"/bin/sh", "-c", "echo hi | \"$0\" \"$@\""},
                                             {"-q", "-", "b.iwd"}, work());
  EXPECT_EQ(text.status, 64);
  EXPECT_EQ(text.err,
            "zarvok: standard input: not a ZIP archive (it does not begin with \"PK\")\n"
            "zarvok: not processed: b.iwd\n");

  // A terminal holds no archive: the run says so and never waits for one.
  const RunResult typed = sandbox_.RunInTerminal({"-q", "-o", "out", "-"}, work());
  EXPECT_EQ(typed.status, 1);
  EXPECT_EQ(typed.out,
            "zarvok: standard input: cannot be opened: it is a terminal, with nothing piped in; "
            "skipped\r\n");
}

// A directory stands for the .iwd files directly in it, in name order.
TEST_F(OptionsTest, ADirectoryStandsForItsArchives) {
  const std::vector<std::uint8_t> sample = samplekit::MakeSampleArchive();
  ZipWriter one;
  one.Add("sound/one.wav", FilledSound(1, 100, 0x11));
  WriteBytes(work() / "main/b.iwd", one.Finish());
  WriteBytes(work() / "main/A.IWD", sample);
  WriteBytes(work() / "main/.hidden.iwd", {'h', 'i'});
  WriteBytes(work() / "main/notes.txt", {'h', 'i'});
  WriteBytes(work() / "main/deeper/c.iwd", {'h', 'i'});
  fs::create_directories(work() / "main/folder.iwd");
  fs::create_directories(work() / "empty");

  const RunResult run = Run({"-o", "out", "main"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, testing::SampleSummary("main/A.IWD", "out/") +
                         testing::Summary("main/b.iwd", "out/", 1, 2196) +
                         "zarvok: 2 archives: 5 sound files written below out/ (110.6 KiB); 1 "
                         "other entry not written\n" +
                         kDoneBox);
  EXPECT_NE(run.out.find("Onto main/A.IWD"), std::string::npos);
  EXPECT_LT(run.out.find("Onto main/A.IWD"), run.out.find("Onto main/b.iwd"));
  ExpectSampleSoundsBelow(work() / "out", {"sound/one.wav"});

  const RunResult listed = Run({"-l", "main/"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("\nmain/b.iwd\t2196\t"), std::string::npos) << listed.out;

  const std::string nothing =
      "zarvok: empty: is a directory that holds no .iwd file; nothing done\n";
  const RunResult empty = Run({"-q", "-o", "out2", "empty", "sample.iwd"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, nothing);
  ExpectSampleSoundsBelow(work() / "out2");
  EXPECT_EQ(Run({"-l", "empty"}).err, nothing);
}

// -O: the sound files, one after another in archive order, are standard
// output's bytes and nothing else, for every -j; the texts go to standard error.
TEST_F(OptionsTest, ToStdoutWritesTheSoundBytesAlone) {
  ZipWriter zip;
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 40; ++i) {
    const auto length = static_cast<std::uint32_t>(i % 7 == 0 ? 300000 : 100 + i);
    const std::vector<std::uint8_t> sound =
        FilledSound(static_cast<std::uint8_t>(1 + i % 2), length, static_cast<std::uint8_t>(i));
    zip.Add("sound/d" + std::to_string(i % 3) + "/" + std::to_string(i) + ".wav", sound);
    if (i == 5) zip.Add("sound/notes.txt", testing::Text("hi"));
    if (i % 5 == 4) continue;  // left out by -x
    const std::vector<std::uint8_t> file = testing::ExpectedFileFor(sound);
    expected.insert(expected.end(), file.begin(), file.end());
  }
  WriteBytes(work() / "many.iwd", zip.Finish());
  for (const char* jobs : {"1", "3", "16"}) {
    SCOPED_TRACE(jobs);
    const RunResult run =
        sandbox_.RunWrapped({"/bin/sh", "-c", "exec \"$0\" \"$@\" > sounds"},
                            {"-O", "-j", jobs, "-x", "*[49].wav", "many.iwd"}, work());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBytes(work() / "sounds") == expected);
    EXPECT_EQ(run.err.rfind("Working\n\nOnto many.iwd\nPlease wait...", 0), 0U) << run.err;
    EXPECT_NE(run.err.find("gets extracted.\n\nDone!\nzarvok: many.iwd: 32 sound files written "
                           "to standard output ("),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(Written() == (std::vector<std::string>{"many.iwd", "sounds"}));
  }
  const RunResult one =
      sandbox_.RunWrapped({"/bin/sh", "-c", "exec \"$0\" \"$@\" | cat > one"},
                          {"-q", "-O", "-i", "sound/d1/1.wav", "many.iwd"}, work());
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(ReadBytes(work() / "one"), testing::ExpectedFileFor(FilledSound(2, 101, 1)));

  // --convert too: the loose entry's file, and nothing on the disk.
  const std::vector<std::uint8_t> loose = FilledSound(1, 700, 0x0A);
  WriteBytes(work() / "loose/x.wav", loose);
  const RunResult converted = sandbox_.RunWrapped(
      {"/bin/sh", "-c", "exec \"$0\" \"$@\" > converted"}, {"-O", "-c", "loose/x.wav"}, work());
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(ReadBytes(work() / "converted"), testing::ExpectedFileFor(loose));
  EXPECT_FALSE(fs::exists(work() / "x.wav"));
  const RunResult piped = sandbox_.RunWrapped(
      {"/bin/sh", "-c", "cat loose/x.wav | \"$0\" \"$@\" > piped"}, {"-O", "-c", "-"}, work());
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadBytes(work() / "piped"), testing::ExpectedFileFor(loose));
  // Without -O an entry piped in has no name to be written under.
  const RunResult nameless = sandbox_.RunWrapped(
      {"/bin/sh", "-c", "cat loose/x.wav | \"$0\" \"$@\""}, {"-c", "-"}, work());
  EXPECT_EQ(nameless.status, 1);
  EXPECT_EQ(nameless.err,
            "zarvok: standard input: has no file name to write under; give the entry's path, or "
            "use -O\n");

  // Not onto a terminal, and not with what makes standard output a listing.
  const RunResult shown = sandbox_.RunInTerminal({"-O", "many.iwd"}, work());
  EXPECT_EQ(shown.status, 64);
  EXPECT_NE(shown.out.find("zarvok: option '--to-stdout' writes sound bytes"), std::string::npos);
  EXPECT_EQ(Run({"-O", "-l", "many.iwd"}).status, 64);
  EXPECT_EQ(Run({"-O", "-o", "out", "many.iwd"}).status, 64);
}

// The summary counts every file that was committed, also when the archive
// changed under the run and it stopped with entries done but not yet reported.
// The run is held by lines of unsafe names until the archive is cut.
TEST_F(OptionsTest, AfterAnArchiveChangedTheSummaryCountsWhatWasCommitted) {
  ZipWriter zip;
  testing::AddEntriesThatHoldTheRun(&zip, FilledSound(1, 10, 0));
  std::size_t cut = 0;  // behind the first half of the sounds
  for (int i = 0; i < 100; ++i) {
    zip.Add("sound/" + std::to_string(i) + ".wav",
            FilledSound(1, testing::kShrinkingSound, static_cast<std::uint8_t>(i)));
    if (i == 49) cut = zip.LocalPart().size();
  }
  const std::vector<std::uint8_t> archive = zip.Finish();
  const std::string script = testing::CutWhileHeldScript("shrinking.iwd", cut);
  for (const char* jobs : {"1", "16"}) {
    SCOPED_TRACE(std::string(jobs) + " jobs");
    WriteBytes(work() / "shrinking.iwd", archive);
    fs::remove_all(work() / "out");
    fs::remove(work() / "errors");
    const RunResult run = sandbox_.RunWrapped(
        {"/bin/sh", "-c", script}, {"-n", "-j", jobs, "-o", "out", "shrinking.iwd"}, work());
    EXPECT_EQ(run.status, 1);
    const std::string counted = "zarvok: shrinking.iwd: ";
    const std::size_t summary = run.err.rfind(counted);
    ASSERT_NE(summary, std::string::npos) << run.err;
    const std::size_t files = FilesBelow(work() / "out").size();
    EXPECT_EQ(run.err.substr(summary + counted.size(), run.err.find(' ', summary + counted.size()) -
                                                           summary - counted.size()),
              std::to_string(files))
        << run.err.substr(summary);
  }
}

// The same fault gives the same status, extracted or converted: audio cut
// short is written as far as it goes, and fails the run.
TEST_F(OptionsTest, CutShortAudioFailsConversionAsItFailsExtraction) {
  std::vector<std::uint8_t> cut = FilledSound(1, 5000, 0x44);
  cut.resize(cut.size() - 4000);
  WriteBytes(work() / "loose/cut.wav", cut);
  ZipWriter zip;
  zip.Add("sound/cut.wav", cut);
  WriteBytes(work() / "cut.iwd", zip.Finish());
  const std::string line = "audio cut short: 1000 of 5000 bytes present; wrote those";
  struct FaultCase {
    std::vector<std::string> args;
    std::string written;
  };
  const FaultCase cases[] = {
      {{"-q", "-c", "-o", "converted", "loose/cut.wav"}, "converted/cut.wav"},
      {{"-q", "-o", "extracted", "cut.iwd"}, "extracted/sound/cut.wav"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(work() / c.written));
  }
}

}  // namespace
}  // namespace zarvok
