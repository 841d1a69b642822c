// Runs of the built binary, on every build there is: the Linux one, and the
// Windows one under Wine where it was built.
#include <gtest/gtest.h>

#include <algorithm>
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
using testing::SampleSummary;
using testing::Target;
using testing::WriteBytes;

// `length` counts the audio bytes alone. The sizes expected below are 2,096 bytes larger, so
// Sound(1, 100, 0x11) gives a written file of 2,196 bytes. Tests with several sounds give them
// different fill bytes, so that a file written from the wrong entry does not compare equal.
std::vector<std::uint8_t> Sound(std::uint8_t channels, std::uint32_t length, std::uint8_t fill) {
  return testing::FilledSound(channels, length, fill);
}

// Takes a whole entry, private header included, or one cut short: the truncation test passes an
// entry without its last 1,000 bytes to get the file that a cut archive must still give.
std::vector<std::uint8_t> Expected(const std::vector<std::uint8_t>& entry) {
  return testing::ExpectedFileFor(entry);
}

// GoogleTest builds a new fixture object for each test and each target, so no test sees files that
// another one left. Expected texts go through Lines and Box, and expected paths through the
// sandbox's out_dir and out_prefix, so one test body serves every build. A new test that spells
// out a path or a line end by hand would hold for one target alone.
class EndToEndTest : public ::testing::TestWithParam<Target> {
 protected:
  const Target& target() const { return GetParam(); }
  std::string Lines(const std::string& text) const { return target().Lines(text); }
  std::string Box(const std::string& block) const { return target().Box(block); }
  // The files that stand beside the output of a run from the sandbox root,
  // which holds `inputs`.
  std::vector<std::string> Beside(std::vector<std::string> inputs) const {
    // With output beside the binary, the output directory is bin, where the inputs and the
    // captured streams do not stand. Otherwise it is the sandbox root, and they all have to be
    // allowed for.
    if (target().writes_beside_binary) return {sandbox_.binary_name()};
    inputs.insert(inputs.end(), {".stderr", ".stdout", "bin/" + sandbox_.binary_name()});
    return inputs;
  }
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already be
  // used in this initializer.
  BinarySandbox sandbox_{GetParam()};
};

TEST_P(EndToEndTest, NoArgumentsPrintsWorkingAndAHintAndEndsWithStatus64) {
  RunResult run = sandbox_.Run({});
  EXPECT_EQ(run.status, 64);
  // No line end follows "Working" here, where the two streams go to separate files. The next test
  // expects one, because there both streams share a destination.
  EXPECT_EQ(run.out, "Working");
  EXPECT_EQ(run.err, Lines("zarvok: no archive given; see 'zarvok --help'\n"));
  // The run must leave nothing beside the binary, which is where the Windows build would put its
  // output.
  EXPECT_EQ(FilesBelow(sandbox_.bin_dir()), std::vector<std::string>{sandbox_.binary_name()});
}

// Both streams into one file or one pipe: each line on standard error
// starts a line of its own, on Windows as on Linux.
TEST_P(EndToEndTest, StandardErrorLinesNeverJoinStandardOutputsText) {
  WriteBytes(sandbox_.root() / "text.iwd", {'h', 'i'});
  // With sh -c, the first word after the script becomes $0 and the rest $@, so the script starts
  // the binary with the arguments of the run. The first way shares one open file between the
  // streams, the second one pipe. In the second the shell reports the status of cat, not of the
  // binary, so the loop checks the text and leaves the status alone.
  const std::vector<std::vector<std::string>> ways = {
      {"/bin/sh", "-c", "exec \"$0\" \"$@\" > both 2>&1"},
      {"/bin/sh", "-c", "\"$0\" \"$@\" 2>&1 | cat > both"},
  };
  for (const std::vector<std::string>& way : ways) {
    SCOPED_TRACE(way[2]);
    sandbox_.RunWrapped(way, {"-n"});
    std::vector<std::uint8_t> both = ReadBytes(sandbox_.root() / "both");
    EXPECT_EQ(std::string(both.begin(), both.end()),
              Lines("Working\nzarvok: no archive given; see 'zarvok --help'\n"));
    sandbox_.RunWrapped(way, {"-n", "text.iwd"});
    both = ReadBytes(sandbox_.root() / "both");
    const std::string text(both.begin(), both.end());
    // The blank line in front of "Onto" belongs to the progress text. The single line end behind
    // the name is the one that keeps the warning from joining it.
    EXPECT_NE(text.find(Lines("\n\nOnto text.iwd\nzarvok: text.iwd: not a ZIP")), std::string::npos)
        << text;
  }
}

// Into the current directory on Linux, beside zarvok.exe on Windows.
TEST_P(EndToEndTest, OneArchiveIsExtractedWithStatusZero) {
  WriteBytes(sandbox_.root() / "sample.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox_.Run({"sample.iwd"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Lines(std::string("Working\n\nOnto sample.iwd") + kArchiveProgress));
  EXPECT_EQ(run.err, Lines(SampleSummary("sample.iwd", sandbox_.shown_out_dir())) + Box(kDoneBox));
  // Compares the whole directory, so the files known to stand there already have to be passed
  // along. On Linux the archive itself is one of them.
  testing::ExpectSampleSoundsBelow(sandbox_.out_dir(), Beside({"sample.iwd"}));
}

TEST_P(EndToEndTest, UnreadableArchivesAreSkippedWithAWarningEach) {
  fs::create_directories(sandbox_.root() / "a-directory.iwd");
  // The second name holds a printf conversion: it must come out as it was typed, in the progress
  // line as well as in the warning and the box. Three bad arguments in a row also show that the
  // run goes on after each of them.
  RunResult run = sandbox_.Run({"missing.iwd", "100%s.iwd", "a-directory.iwd"});
  EXPECT_EQ(run.status, 1);
  // A directory is no archive: it stands for the archives it holds, here none.
  EXPECT_EQ(run.out, Lines("Working\n\nOnto missing.iwd\n\nOnto 100%s.iwd"));
  const std::string no_archive =
      "zarvok: a-directory.iwd: is a directory that holds no .iwd file; nothing done\n";
  // Where the boxes are printed on standard error, the whole text can be compared, order included.
  // Otherwise the test looks for the parts it can foresee and leaves open the system's reason
  // after "cannot be opened: ".
  if (target().boxes_on_stderr) {
    using testing::CannotOpenLine;
    EXPECT_EQ(run.err, CannotOpenLine("missing.iwd", "No such file or directory") +
                           CannotOpenBox("missing.iwd") +
                           CannotOpenLine("100%s.iwd", "No such file or directory") +
                           CannotOpenBox("100%s.iwd") + no_archive + kDoneBox);
  } else {
    EXPECT_NE(run.err.find(Lines(no_archive)), std::string::npos) << run.err;
    for (const char* path : {"missing.iwd", "100%s.iwd"}) {
      EXPECT_NE(run.err.find(std::string("zarvok: ") + path + ": cannot be opened: "),
                std::string::npos)
          << run.err;
    }
  }
}

// The game's main folder dropped onto the tool: every archive directly in it
// is extracted, in name order (case ignored on Windows).
TEST_P(EndToEndTest, ADroppedFolderExtractsEveryArchiveInIt) {
  ZipWriter a;
  a.Add("sound/a/one.wav", Sound(1, 100, 0x11));
  ZipWriter b;
  b.Add("sound/b/two.wav", Sound(2, 200, 0x22));
  WriteBytes(sandbox_.root() / "main/a.iwd", a.Finish());
  WriteBytes(sandbox_.root() / "main/B.IWD", b.Finish());
  // A file that is no archive must be passed over in silence: the status stays 0, although the
  // same kind of file named as an argument ends a run with 64.
  WriteBytes(sandbox_.root() / "main/readme.txt", {'h', 'i'});
  RunResult run = sandbox_.Run({"-n", "main"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string separator = target().writes_beside_binary ? "\\" : "/";
  const std::size_t a_at = run.out.find("Onto main" + separator + "a.iwd");
  const std::size_t b_at = run.out.find("Onto main" + separator + "B.IWD");
  // Both finds have to be checked before the order is. npos is the largest value of its type, so a
  // missing name would otherwise count as the later one and could satisfy the comparison below.
  EXPECT_NE(a_at, std::string::npos) << run.out;
  EXPECT_NE(b_at, std::string::npos) << run.out;
  // As Explorer shows them on Windows, by their bytes elsewhere.
  if (target().writes_beside_binary) {
    EXPECT_LT(a_at, b_at);
  } else {
    // By bytes, 'B' (0x42) comes before 'a' (0x61), so B.IWD is extracted first. With case ignored
    // the order is the reverse.
    EXPECT_LT(b_at, a_at);
  }
  EXPECT_EQ(ReadBytes(sandbox_.out_dir() / "sound/a/one.wav"), Expected(Sound(1, 100, 0x11)));
  EXPECT_EQ(ReadBytes(sandbox_.out_dir() / "sound/b/two.wav"), Expected(Sound(2, 200, 0x22)));
}

// -q: a clean run says nothing at all, on Windows too (-n: no windows, and
// their texts left out).
TEST_P(EndToEndTest, AQuietCleanRunSaysNothing) {
  WriteBytes(sandbox_.root() / "sample.iwd", samplekit::MakeSampleArchive());
  // Both runs write to the same directory, so the second one replaces the files of the first and
  // has to stay just as silent about it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", "-n", "-o", "out", "sample.iwd"},
        std::vector<std::string>{"-q", "-o", "out", "sample.iwd"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult run = sandbox_.Run(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
  testing::ExpectSampleSoundsBelow(sandbox_.root() / "out");
}

// -O: standard output gets the sound files' bytes exactly (on Windows no
// 0x0A becomes 0x0D 0x0A), piped in from standard input too.
TEST_P(EndToEndTest, ToStdoutGivesTheBytesOfTheFiles) {
  std::vector<std::uint8_t> sound = Sound(1, 3000, 0x0A);
  // The audio starts at 2,096, so this puts a 0x0D in front of a 0x0A inside it. The bytes then
  // show a translation in either direction: a 0x0A that grows into two bytes, or a pair that
  // shrinks into one.
  sound[2096 + 7] = 0x0D;
  ZipWriter zip;
  zip.Add("sound/lf.wav", sound);
  zip.Add("sound/two.wav", Sound(2, 200, 0x22));
  WriteBytes(sandbox_.root() / "a.iwd", zip.Finish());
  std::vector<std::uint8_t> expected = Expected(sound);
  const std::vector<std::uint8_t> second = Expected(Sound(2, 200, 0x22));
  // The sounds follow each other in archive order with nothing between them, so the expected
  // output is the two files joined.
  expected.insert(expected.end(), second.begin(), second.end());
  for (const char* command :
       {"exec \"$0\" \"$@\" a.iwd > sounds", "cat a.iwd | \"$0\" \"$@\" - > sounds"}) {
    SCOPED_TRACE(command);
    const RunResult run = sandbox_.RunWrapped({"/bin/sh", "-c", command}, {"-n", "-q", "-O"});
    // The binary is the last command in both scripts, in the pipeline too, so this is its own
    // status and not that of cat.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Compared inside EXPECT_TRUE, so a failure does not print thousands of binary bytes.
    EXPECT_TRUE(ReadBytes(sandbox_.root() / "sounds") == expected);
  }
  EXPECT_FALSE(fs::exists(sandbox_.out_dir() / "sound"));
}

TEST_P(EndToEndTest, NonZipArgumentEndsTheRunWithStatus64) {
  WriteBytes(sandbox_.root() / "first.iwd", samplekit::MakeSampleArchive());
  // One byte, a correct start of "PK" but too short to be all of it. The check must not take a
  // file that ends early for a match.
  WriteBytes(sandbox_.root() / "second.iwd", {'P'});
  WriteBytes(sandbox_.root() / "third.iwd", samplekit::MakeSampleArchive());
  RunResult run = sandbox_.Run({"first.iwd", "second.iwd", "third.iwd"});
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, Lines(std::string("Working\n\nOnto first.iwd") + kArchiveProgress +
                           "\n\nOnto second.iwd"));
  // The order matters: the summary of the finished archive, the reason for stopping, then the
  // arguments that were never reached. What the first archive gave stays on disk, as the last
  // check shows.
  EXPECT_EQ(run.err, Lines(SampleSummary("first.iwd", sandbox_.shown_out_dir()) +
                           "zarvok: second.iwd: not a ZIP archive (it does not begin with "
                           "\"PK\")\n") +
                         Box(testing::NotZipBox("second.iwd")) +
                         Lines("zarvok: not processed: third.iwd\n"));
  testing::ExpectSampleSoundsBelow(sandbox_.out_dir(),
                                   Beside({"first.iwd", "second.iwd", "third.iwd"}));
}

TEST_P(EndToEndTest, RelativePathsAndPatternsResolveFromTheStartingDirectory) {
  const fs::path work = sandbox_.root() / "work";
  ZipWriter a;
  a.Add("sound/a/one.wav", Sound(1, 100, 0x11));
  ZipWriter b;
  b.Add("sound/b/two.wav", Sound(2, 200, 0x22));
  WriteBytes(work / "a.iwd", a.Finish());
  WriteBytes(work / "b.iwd", b.Finish());

  // The starting directory decides where the inputs are found on every target, but where the
  // output goes only on those that do not write beside the binary.
  const fs::path out = target().writes_beside_binary ? sandbox_.bin_dir() : work;
  RunResult run = sandbox_.Run({"a.iwd", "b.iwd"}, work);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadBytes(out / "sound/a/one.wav"), Expected(Sound(1, 100, 0x11)));
  EXPECT_EQ(ReadBytes(out / "sound/b/two.wav"), Expected(Sound(2, 200, 0x22)));

  // The first pattern stands for both archives, which then appear under their own names. The
  // second matches nothing, so it is treated as a file name that cannot be opened, and it alone
  // turns the status into 1.
  RunResult pattern = sandbox_.Run({"*.iwd", "none*.iwd"}, work);
  EXPECT_EQ(pattern.status, 1);
  EXPECT_EQ(pattern.out, Lines(std::string("Working\n\nOnto a.iwd") + kArchiveProgress +
                               "\n\nOnto b.iwd" + kArchiveProgress + "\n\nOnto none*.iwd"));
  EXPECT_EQ(pattern.err.find("zarvok: a.iwd: 1 sound file written below "), 0U) << pattern.err;
  EXPECT_NE(pattern.err.find("zarvok: none*.iwd: cannot be opened: "), std::string::npos);
  // The total leaves out the pattern without a match: two archives, and 2,196 + 2,296 = 4,492
  // bytes, which is 4.39 KiB and shown as 4.4.
  EXPECT_NE(pattern.err.find(Box(CannotOpenBox("none*.iwd")) +
                             Lines("zarvok: 2 archives: 2 sound files written below ") +
                             sandbox_.shown_out_dir() + " (4.4 KiB)" + Lines("\n") + Box(kDoneBox)),
            std::string::npos)
      << pattern.err;
}

TEST_P(EndToEndTest, NothingIsCreatedOutsideTheExecutableDirectory) {
  ZipWriter zip;
  // Parent directories at the start and in the middle, an absolute path, a drive letter and
  // backslashes. All six are refused on every target, also where a backslash is an ordinary
  // character in a file name.
  for (const char* name : {"../escape.wav", "sound/../../escape2.wav", "/tmp/zarvok-abs.wav",
                           "C:x.wav", "..\\escape3.wav", "\\escape4.wav"}) {
    zip.Add(name, Sound(1, 10, 0x33));
  }
  zip.Add("sound/kept.wav", Sound(1, 10, 0x33));
  WriteBytes(sandbox_.root() / "evil.iwd", zip.Finish());
  RunResult run = sandbox_.Run({"evil.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(Lines("zarvok: evil.iwd: ../escape.wav: unsafe name (parent "
                               "directory); passed over\n")),
            std::string::npos)
      << run.err;
  // One file of 2,096 + 10 = 2,106 bytes is written and six entries are passed over, so a refused
  // name does not stop the entry behind it.
  EXPECT_NE(run.err.find(Lines(testing::Summary("evil.iwd", sandbox_.shown_out_dir(), 1, 2106, 6))),
            std::string::npos)
      << run.err;
  std::vector<std::string> files{".stderr", ".stdout", sandbox_.out_prefix() + "sound/kept.wav",
                                 "bin/" + sandbox_.binary_name(), "evil.iwd"};
  // Nothing else, anywhere below the sandbox.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(FilesBelow(sandbox_.root()), files);
  // This path lies outside the sandbox, where the listing above cannot see it.
  EXPECT_FALSE(fs::exists("/tmp/zarvok-abs.wav"));
}

// Names by the ZIP rules: UTF-8 under flag bit 11, code page 437 without; a
// Linux file name gets the UTF-8 bytes, a Windows one their UTF-16.
TEST_P(EndToEndTest, EntryNamesAreWrittenInUnicode) {
  constexpr std::uint16_t kUtf8 = 1U << 11;
  ZipWriter zip;
  zip.Add("sound/ünïcødé/ドラム.wav", Sound(1, 100, 0x41), {.flags = kUtf8});
  // Byte 0x82 is é in code page 437. Read as UTF-8 it would be a stray continuation byte.
  zip.Add("sound/caf\x82.wav", Sound(2, 200, 0x42));
  // 0xC0 0xAF is an overlong form of '/', which UTF-8 forbids. A lenient decoder would turn it
  // into a path separator, so the name is refused, and the warning shows the two bytes as escapes.
  zip.Add("sound/bad\xc0\xaf.wav", Sound(1, 10, 0x43), {.flags = kUtf8});
  WriteBytes(sandbox_.root() / "ドラム.iwd", zip.Finish());
  RunResult run = sandbox_.Run({"-n", "ドラム.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadBytes(sandbox_.out_dir() / "sound/ünïcødé/ドラム.wav"),
            Expected(Sound(1, 100, 0x41)));
  EXPECT_EQ(ReadBytes(sandbox_.out_dir() / "sound/café.wav"), Expected(Sound(2, 200, 0x42)));
  EXPECT_NE(run.err.find(Lines("zarvok: ドラム.iwd: sound/bad\\xc0\\xaf.wav: unsafe name (not "
                               "valid UTF-8); passed over\n")),
            std::string::npos)
      << run.err;
  EXPECT_EQ(FilesBelow(sandbox_.out_dir() / "sound"),
            (std::vector<std::string>{"café.wav", "ünïcødé/ドラム.wav"}));

  // Both sounds last equally long. A block of 262 bytes per channel holds 512 frames: 7 header
  // bytes stand for 2 frames and each further byte for 2 more. So 100 bytes per channel give 2 +
  // 93 * 2 = 188 frames, and 188 / 22,050 s is 8.5 ms, listed as 0:00.009.
  RunResult listed = sandbox_.Run({"-l", "ドラム.iwd"});
  EXPECT_EQ(listed.out.find(Lines(
                "name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration\n"
                "sound/ünïcødé/ドラム.wav\t2196\tstored\t2025-01-01\t12:00:00\t22050\t1\t0:00.009\n"
                "sound/café.wav\t2296\tstored\t2025-01-01\t12:00:00\t22050\t2\t0:00.009\n")),
            0U)
      << listed.out;
}

TEST_P(EndToEndTest, ExistingOutputIsReplacedAndTheSamePathTwiceExtractsTwice) {
  // The old file is long and filled with one byte. If a shorter sound were written over it without
  // cutting it first, the rest of the old bytes would stay behind the new ones and the comparison
  // would fail.
  WriteBytes(sandbox_.out_dir() / "sound/music/tone_mono_22k.wav",
             std::vector<std::uint8_t>(500000, 0xCC));
  WriteBytes(sandbox_.root() / "sample.iwd", samplekit::MakeSampleArchive());
  const std::string absolute = (sandbox_.root() / "sample.iwd").string();
  // An absolute path is shown as it was given. Naming it twice is no mistake: both passes run in
  // full, and the second replaces what the first wrote.
  RunResult run = sandbox_.Run({absolute, absolute});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Lines("Working\n\nOnto " + absolute + kArchiveProgress + "\n\nOnto " +
                           absolute + kArchiveProgress));
  for (const samplekit::SampleSound& sound : samplekit::SampleSounds()) {
    EXPECT_EQ(ReadBytes(sandbox_.out_dir() / sound.name),
              Expected(samplekit::MakeSampleSoundEntry(sound)));
  }
}

// The archive's end cuts the last sound: inside its audio, it is written as
// far as it goes; inside its private header, it is passed over.
TEST_P(EndToEndTest, TruncatedArchiveKeepsWhatIsWholeAndNamesTheRest) {
  ZipWriter zip;
  zip.Add("sound/whole.wav", Sound(2, 3000, 0x44));
  const std::vector<std::uint8_t> cut = Sound(2, 3000, 0x55);
  zip.Add("sound/cut.wav", cut);
  // The local part has no central directory behind it, so taking bytes off its end cuts straight
  // into the last sound.
  const std::vector<std::uint8_t> whole = zip.LocalPart();
  std::vector<std::uint8_t> archive(whole.begin(), whole.end() - 1000);
  WriteBytes(sandbox_.root() / "cut.iwd", archive);
  RunResult run = sandbox_.Run({"cut.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadBytes(sandbox_.out_dir() / "sound/whole.wav"), Expected(Sound(2, 3000, 0x44)));
  EXPECT_EQ(ReadBytes(sandbox_.out_dir() / "sound/cut.wav"),
            Expected(std::vector<std::uint8_t>(cut.begin(), cut.end() - 1000)));
  EXPECT_NE(run.err.find(Lines("zarvok: cut.iwd: sound/cut.wav: audio cut short: 2000 of 3000 "
                               "bytes present; wrote those\n")),
            std::string::npos)
      << run.err;

  // The file of the first run has to go, or the check that nothing is written would find it.
  fs::remove(sandbox_.out_dir() / "sound/cut.wav");
  // Takes off all 3,000 audio bytes and the last 100 of the private header, so 1,996 of its 2,096
  // bytes are left.
  archive.assign(whole.begin(), whole.end() - 3000 - 100);
  WriteBytes(sandbox_.root() / "cut.iwd", archive);
  run = sandbox_.Run({"cut.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(sandbox_.out_dir() / "sound/cut.wav"));
  // The offset is where the second local header starts: 30 header bytes, 15 for the name
  // sound/whole.wav, 2,096 of private header and 3,000 of audio make 5,141.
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
  const fs::path self = sandbox_.out_dir() / "sound/self.wav";
  WriteBytes(self, archive);
  const std::string self_path = sandbox_.out_prefix() + "sound/self.wav";
  RunResult run = sandbox_.Run({"-n", self_path});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zarvok: " + self_path + ": sound/self.wav: cannot write "),
            std::string::npos)
      << run.err;
  // The archive must be unchanged byte for byte, and the entry after the refused one must still be
  // read from it and written.
  EXPECT_EQ(ReadBytes(self), archive);
  EXPECT_EQ(ReadBytes(sandbox_.out_dir() / "sound/other.wav"), Expected(Sound(1, 5000, 0x22)));
}

TEST_P(EndToEndTest, EachExitStatusSaysWhatHappened) {
  WriteBytes(sandbox_.root() / "sample.iwd", samplekit::MakeSampleArchive());
  WriteBytes(sandbox_.root() / "a-file", {1});
  WriteBytes(sandbox_.root() / "text.iwd", {'h', 'i'});
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // All cases share one sandbox, so "out" already exists after the first. A missing archive is
  // skipped and gives 1 at the end, while a file that is no ZIP, an unknown option or no archive
  // at all gives 64. An output directory that cannot be made, here because a-file is a regular
  // file, gives 73.
  const Case cases[] = {
      {{"-n", "-o", "out", "sample.iwd"}, 0},
      {{"-l", "sample.iwd"}, 0},
      {{"sample.iwd", "-n", "-o", "out", "-i", "sound/none/*"}, 1},
      {{"-n", "-o", "out", "missing.iwd", "sample.iwd"}, 1},
      {{"-n", "-o", "out", "text.iwd", "sample.iwd"}, 64},
      {{"--frobnicate", "sample.iwd"}, 64},
      {{"-n"}, 64},
      {{"-n", "-o", "a-file/out", "sample.iwd"}, 73},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sandbox_.Run(c.args).status, c.status) << ::testing::PrintToString(c.args);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, EndToEndTest, ::testing::ValuesIn(testing::AllTargets()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           // The name becomes part of the test's name, so GoogleTest needs it to
                           // be unique and made of letters, digits and underscores.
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
  WriteBytes(sandbox_.root() / "sound/taken", {1, 2, 3});  // a file where a directory goes
  // File sizes over 8 KiB fail as on a full disk; the limit's signal is ignored.
  RunResult run = sandbox_.RunWrapped(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""}, {"a.iwd"});
  // big.wav needs 20,000 + 2,096 bytes and hits the limit, while small.wav needs 2,196 and fits.
  // An ignored signal stays ignored across exec, so the write fails with an error the program can
  // report instead of killing it.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find("zarvok: a.iwd: sound/big.wav: cannot write sound/big.wav: File too large"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("zarvok: a.iwd: sound/taken/x.wav: cannot write sound/taken/x.wav: "
                         "cannot create sound/taken: Not a directory"),
            std::string::npos)
      << run.err;
  // What was written before the limit has to be removed again, and the entries that follow still
  // get their turn.
  EXPECT_FALSE(fs::exists(sandbox_.root() / "sound/big.wav"));
  EXPECT_EQ(ReadBytes(sandbox_.root() / "sound/small.wav"), Expected(Sound(1, 100, 0x77)));
}

// Standard input a terminal: the box is shown and asks for no key.
TEST_F(LinuxEndToEndTest, MessageBoxOnATerminalAsksForNoKey) {
  WriteBytes(sandbox_.root() / "sample.iwd", samplekit::MakeSampleArchive());
  // script gives the command a terminal of its own and, with -e, passes on its exit status. The
  // line end from printf is there so that a program that did wait for Enter would fail the check
  // below instead of hanging. The terminal turns each line end into \r\n and merges both streams,
  // so the box is looked for in standard output.
  RunResult run = sandbox_.RunWrapped(
      {"/bin/sh", "-c", "printf '\\n' | exec script -qfec \"$0 $*\" /dev/null"}, {"sample.iwd"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("[Zarvok]\r\nDone!\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Press Enter"), std::string::npos) << run.out;
  testing::ExpectSampleSoundsBelow(sandbox_.root(),
                                   {".stderr", ".stdout", "bin/zarvok", "sample.iwd"});
}

TEST_F(LinuxEndToEndTest, TheArchiveBeingReadIsNamedAsSuch) {
  ZipWriter zip;
  zip.Add("sound/self.wav", Sound(1, 5000, 0x21));
  WriteBytes(sandbox_.root() / "sound/self.wav", zip.Finish());
  RunResult run = sandbox_.Run({"sound/self.wav"});
  EXPECT_NE(run.err.find("sound/self.wav: cannot write sound/self.wav: it is a file being read"),
            std::string::npos)
      << run.err;
}

// What only Windows refuses is a name like any other here.
TEST_F(LinuxEndToEndTest, NamesOnlyWindowsRefusesAreWritten) {
  ZipWriter zip;
  const std::vector<std::string> names = testing::NamesOnlyWindowsRefuses();
  for (const std::string& name : names) zip.Add(name, Sound(1, 10, 0x34));
  WriteBytes(sandbox_.root() / "names.iwd", zip.Finish());
  RunResult run = sandbox_.Run({"names.iwd"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& name : names) {
    std::string written = name;
    // The written name is the entry's with a lowercase v as its last character. Everything in
    // front of it must be kept as it is.
    written.back() = 'v';
    EXPECT_EQ(ReadBytes(sandbox_.root() / written), Expected(Sound(1, 10, 0x34))) << written;
  }
}

// A directory that cannot be made is named with its own reason.
TEST_F(LinuxEndToEndTest, ADirectoryThatCannotBeMadeIsNamedWithItsReason) {
  const std::string too_long(300, 'd');  // longer than any file system takes
  ZipWriter zip;
  zip.Add("sound/" + too_long + "/x.wav", Sound(1, 10, 0x11));
  WriteBytes(sandbox_.root() / "a.iwd", zip.Finish());
  RunResult run = sandbox_.Run({"a.iwd"});
  EXPECT_EQ(run.status, 1);
  // The reason belongs to the directory that failed, not to x.wav inside it, and the line ends
  // right after it.
  EXPECT_NE(run.err.find(": cannot create sound/" + too_long + ": File name too long\n"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace zarvok
