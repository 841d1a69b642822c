// What people who know unzip and tar expect of the command line: -v names
// each file, options that would do nothing are refused, the habits of other
// tools get a hint.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/expected_wave.h"
#include "support/files.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::RunResult;
using testing::WriteBytes;

// The sample archive's sounds, in archive order.
constexpr const char* kSampleFiles =
    "sound/music/tone_mono_22k.wav\n"
    "sound/music/tone_stereo_44k.wav\n"
    "sound/weapons/rifle/shot_mono_44k.wav\n"
    "sound/voice/chatter_stereo_22k.wav\n";

class EverydayTest : public ::testing::Test {
 protected:
  EverydayTest() { WriteBytes(work() / "sample.iwd", samplekit::MakeSampleArchive()); }
  fs::path work() const { return sandbox_.root() / "work"; }
  RunResult Run(const std::vector<std::string>& args) const { return sandbox_.Run(args, work()); }
  BinarySandbox sandbox_;
};

// As tar -xv does: one line per file written, in archive order whatever -j
// says, on standard output (on standard error when that holds the bytes).
TEST_F(EverydayTest, VerboseNamesEachFileAsItIsWritten) {
  struct VerboseCase {
    std::vector<std::string> args;
    std::string out;  // what standard output holds
    std::string err;  // what standard error holds, past its start
  };
  const std::string texts_end = "gets extracted.\n";
  const VerboseCase cases[] = {
      {{"-v", "-q", "-o", "out", "sample.iwd"}, kSampleFiles, ""},
      {{"-v", "-q", "-j", "4", "-o", "out4", "sample.iwd"}, kSampleFiles, ""},
      {{"-v", "-n", "-o", "texts", "sample.iwd"}, texts_end + kSampleFiles, ""},
      {{"-v", "-q", "-i", "*mono*", "-o", "some", "sample.iwd"},
       "sound/music/tone_mono_22k.wav\nsound/weapons/rifle/shot_mono_44k.wav\n",
       ""},
      {{"-v", "-q", "-O", "sample.iwd"}, "", kSampleFiles},
      {{"-q", "-o", "quiet", "sample.iwd"}, "", ""},
  };
  for (const VerboseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    if (c.args[2] == "-O") {
      EXPECT_EQ(run.err, c.err);
      continue;
    }
    const std::size_t start = c.out.empty() ? 0 : run.out.find(c.out.substr(0, 16));
    ASSERT_NE(start, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(start, c.out.size()), c.out) << run.out;
    if (c.args[1] == "-q") {
      EXPECT_EQ(run.out, c.out);
    }
  }
  // A kept file is not written, so not named.
  const RunResult kept = Run({"-v", "-q", "-k", "-o", "out", "sample.iwd"});
  EXPECT_EQ(kept.out, "");
}

TEST_F(EverydayTest, VerboseNamesEachConvertedFile) {
  const std::vector<std::uint8_t> entry =
      samplekit::MakeSampleSoundEntry(samplekit::SampleSounds()[0]);
  WriteBytes(work() / "loose/a.wax", entry);
  WriteBytes(work() / "loose/b.wax", entry);
  WriteBytes(work() / "loose/notes.txt", {'h', 'i'});
  const RunResult run =
      Run({"-c", "-v", "-o", "out", "loose/a.wax", "loose/notes.txt", "loose/b.wax"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "a.wav\nb.wav\n");
}

// Each usage error is status 64 with one line, and nothing is written.
TEST_F(EverydayTest, OptionsThatWouldDoNothingAreUsageErrors) {
  struct UsageCase {
    std::vector<std::string> args;
    std::string err;
  };
  const UsageCase cases[] = {
      {{"--json", "sample.iwd"},
       "zarvok: option '--json' needs '--list' or '--test'; see 'zarvok --help'\n"},
      {{"-d", "out", "sample.iwd"}, "zarvok: unknown option '-d'; did you mean '-o' (--output)?\n"},
      {{"-help"}, "zarvok: unknown option '-help'; did you mean '--help'?\n"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(testing::FilesBelow(work()), std::vector<std::string>{"sample.iwd"});
}

// The entries that are not sounds are counted, stored or deflated; a
// folder's entry is no file left behind. Several archives get a total.
TEST_F(EverydayTest, TheSummaryCountsTheOtherEntriesAndTheRun) {
  ZipWriter zip;
  zip.Add("sound/", {});
  zip.Add("sound/a.wav", testing::FilledSound(1, 100, 1));
  zip.Add("notes.txt", std::vector<std::uint8_t>(3000, 'x'), {.method = 8});
  zip.Add("sound/b.txt", std::vector<std::uint8_t>{'h', 'i'});
  WriteBytes(work() / "mixed.iwd", zip.Finish());
  const RunResult run = Run({"-n", "-o", "out", "mixed.iwd", "sample.iwd"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "zarvok: mixed.iwd: 1 sound file written below out/ (2.1 KiB); 2 other entries not "
            "written\n"
            "zarvok: sample.iwd: 4 sound files written below out/ (108.5 KiB); 1 other entry not "
            "written\n"
            "zarvok: 2 archives: 5 sound files written below out/ (110.6 KiB); 3 other entries not "
            "written\n"
            "\n[Zarvok]\nDone!\n");
  const RunResult tested = Run({"-t", "mixed.iwd", "sample.iwd"});
  EXPECT_EQ(tested.err,
            "zarvok: mixed.iwd: 1 sound entry tested, 0 problems\n"
            "zarvok: sample.iwd: 4 sound entries tested, 0 problems\n"
            "zarvok: 2 archives: 5 sound entries tested, 0 problems\n");
}

// unzip takes entry names after the archive; here they are paths, and a
// path that names entries of an archive of the run says how to take them.
TEST_F(EverydayTest, AnEntryNameGivenAsAnArchiveGetsAHint) {
  WriteBytes(work() / "text.iwd", {'h', 'i'});
  const std::string hint = "; to take single entries, use -i ";
  struct HintCase {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const HintCase cases[] = {
      {{"-q", "-n", "-o", "out", "sample.iwd", "sound/music/tone_mono_22k.wav"},
       1,
       "zarvok: sound/music/tone_mono_22k.wav: cannot be opened: No such file or directory; "
       "skipped" +
           hint + "'sound/music/tone_mono_22k.wav'\n"},
      {{"-l", "sample.iwd", "sound/*/shot_*.wav"},
       1,
       "zarvok: sound/*/shot_*.wav: cannot be opened: No such file or directory; skipped" + hint +
           "'sound/*/shot_*.wav'\n"},
      {{"-t", "-q", "sample.iwd", "readme.txt"},
       1,
       "zarvok: readme.txt: cannot be opened: No such file or directory; skipped" + hint +
           "'readme.txt'\n"},
      // No entry of the run has that name, or no archive was read before it.
      {{"-l", "sample.iwd", "sound/none.wav"},
       1,
       "zarvok: sound/none.wav: cannot be opened: No such file or directory; skipped\n"},
      {{"-q", "-n", "-o", "out", "sample.iwd", "text.iwd"},
       64,
       "zarvok: text.iwd: not a ZIP archive (it does not begin with \"PK\")\n"},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    const std::size_t line = run.err.find("zarvok: " + c.args.back());
    ASSERT_NE(line, std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(line, run.err.find('\n', line) + 1 - line), c.err);
  }
  // Once the entry is there as a file (the first run wrote it), it is no ZIP
  // archive: the line says so, with the same hint.
  ASSERT_EQ(Run({"-q", "-n", "sample.iwd"}).status, 0);
  const RunResult again = Run({"-q", "-n", "sample.iwd", "sound/music/tone_mono_22k.wav"});
  EXPECT_EQ(again.status, 64);
  EXPECT_NE(again.err.find("zarvok: sound/music/tone_mono_22k.wav: not a ZIP archive (it does "
                           "not begin with \"PK\")" +
                           hint + "'sound/music/tone_mono_22k.wav'\n"),
            std::string::npos)
      << again.err;
}

// What a terminal of `columns` columns showed of the run (script(1) gives
// it one; stty sets its width).
std::string OnATerminalOf(const BinarySandbox& sandbox, int columns,
                          const std::vector<std::string>& args, const fs::path& cwd) {
  const std::string command =
      "exec script -qfec \"stty cols " + std::to_string(columns) + "; $0 $*\" /dev/null";
  return sandbox.RunWrapped({"/bin/sh", "-c", command}, args, cwd).out;
}

// The pieces of what a terminal was sent between its carriage returns and
// line ends.
std::vector<std::string> Rows(const std::string& shown) {
  std::vector<std::string> rows(1);
  for (const char c : shown) {
    if (c == '\r' || c == '\n') {
      rows.emplace_back();
    } else {
      rows.back() += c;
    }
  }
  return rows;
}

std::size_t Columns(const std::string& row) {
  std::size_t count = 0;
  for (const char c : row) count += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
  return count;
}

// The progress line fits the terminal, never wraps into a stale row.
TEST_F(EverydayTest, TheProgressLineFitsANarrowTerminal) {
  ZipWriter zip;
  for (int i = 0; i < 3; ++i) {
    zip.Add("sound/weapons/a_rather_long_folder_name/ünïcødé_" + std::to_string(i) + ".wav",
            testing::FilledSound(1, 262, 5));
  }
  WriteBytes(work() / "long.iwd", zip.Finish());
  for (const int columns : {40, 60, 100}) {
    SCOPED_TRACE(columns);
    const std::string shown =
        OnATerminalOf(sandbox_, columns, {"-n", "-o", "out", "long.iwd"}, work());
    std::size_t drawn = 0;
    for (const std::string& row : Rows(shown)) {
      if (row.find(" entries") == std::string::npos) continue;
      ++drawn;
      EXPECT_LT(Columns(row), static_cast<std::size_t>(columns)) << row;
    }
    EXPECT_GE(drawn, 1U) << shown;
    // Only where there is room does the name show, shortened in the middle.
    const bool named = shown.find("sound/wea…") != std::string::npos;
    EXPECT_EQ(named, columns == 60) << shown;
  }
}

// On a terminal the listing is for people: columns, sizes right-aligned and
// grouped, the name last. Piped, the tabs stay exactly as they are.
TEST_F(EverydayTest, OnATerminalTheListingIsAligned) {
  const RunResult shown = sandbox_.RunInTerminal({"-l", "-v", "sample.iwd"}, work());
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out,
            "         size  method   date        time       rate  channels   duration  name\r\n"
            "           27  stored   2025-01-01  12:00:00      -         -          -  readme.txt  "
            "not a sound\r\n"
            "       13,624  stored   2025-01-01  12:00:00  22050         1   0:01.022  "
            "sound/music/tone_mono_22k.wav\r\n"
            "       47,684  stored   2025-01-01  12:00:00  44100         2   0:01.010  "
            "sound/music/tone_stereo_44k.wav\r\n"
            "       13,624  stored   2025-01-01  12:00:00  44100         1   0:00.511  "
            "sound/weapons/rifle/shot_mono_44k.wav\r\n"
            "       36,156  stored   2025-01-01  12:00:00  22050         2   0:01.509  "
            "sound/voice/chatter_stereo_22k.wav\r\n"
            "      111,088  -        -           -             -         -    0:00:04  sample.iwd  "
            "total: 4 sound entries\r\n");
  // --json is for programs, on a terminal too.
  const RunResult json = sandbox_.RunInTerminal({"-l", "--json", "sample.iwd"}, work());
  EXPECT_EQ(json.out.find("{\"archive\":\"sample.iwd\",\"kind\":\"sound\""), 0U) << json.out;
  const RunResult piped = Run({"-l", "sample.iwd"});
  EXPECT_EQ(piped.out.find("name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration\n"), 0U)
      << piped.out;
}

// Seconds since 1970 of a file's modification time.
std::int64_t SecondsOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mtime;
}

void SetSeconds(const fs::path& path, std::int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The loose files that a ZIP tool extracted, where they lie: -c says how
// to go on, --in-place replaces each by its converted file, and a folder
// stands for its tree. Every converted file keeps its input's time.
TEST_F(EverydayTest, ConvertWhereTheLooseFilesAre) {
  const std::vector<std::uint8_t> entry =
      samplekit::MakeSampleSoundEntry(samplekit::SampleSounds()[0]);
  const std::vector<std::uint8_t> expected = testing::ExpectedFileFor(entry);
  constexpr std::int64_t kTime = 1'600'000'000;
  WriteBytes(work() / "a.wav", entry);
  WriteBytes(work() / "notes.txt", {'h', 'i'});
  SetSeconds(work() / "a.wav", kTime);

  const RunResult over = Run({"-c", "a.wav"});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "zarvok: a.wav: cannot write a.wav: it is a file being read; use -o DIR, or --in-place "
            "to replace each file by its converted one\n");
  EXPECT_EQ(testing::ReadBytes(work() / "a.wav"), entry);

  const RunResult in_place = Run({"-c", "--in-place", "-v", "a.wav", "notes.txt"});
  EXPECT_EQ(in_place.status, 1);  // the text file
  EXPECT_EQ(in_place.out, "a.wav\n");
  EXPECT_EQ(in_place.err, "zarvok: notes.txt: does not begin with the sound marker; left alone\n");
  EXPECT_EQ(testing::ReadBytes(work() / "a.wav"), expected);
  EXPECT_EQ(SecondsOf(work() / "a.wav"), kTime);
  EXPECT_EQ(testing::ReadBytes(work() / "notes.txt"), (std::vector<std::uint8_t>{'h', 'i'}));
  // Converted already: no sound marker any more, and it stays as it is.
  EXPECT_EQ(Run({"-c", "--in-place", "a.wav"}).status, 1);
  EXPECT_EQ(testing::ReadBytes(work() / "a.wav"), expected);
  // No temporary file is left beside the inputs.
  EXPECT_EQ(testing::FilesBelow(work()),
            (std::vector<std::string>{"a.wav", "notes.txt", "sample.iwd"}));

  WriteBytes(work() / "tree/sound/x/one.wax", entry);
  WriteBytes(work() / "tree/sound/two.wav", entry);
  WriteBytes(work() / "tree/readme.txt", {'h', 'i'});
  SetSeconds(work() / "tree/sound/x/one.wax", kTime);
  SetSeconds(work() / "tree/sound/two.wav", kTime + 2);
  const RunResult tree = Run({"-c", "-v", "-o", "out", "tree"});
  EXPECT_EQ(tree.status, 1);
  EXPECT_EQ(tree.out, "sound/two.wav\nsound/x/one.wav\n");
  EXPECT_EQ(tree.err,
            "zarvok: tree/readme.txt: does not begin with the sound marker; left alone\n");
  EXPECT_EQ(testing::ReadBytes(work() / "out/sound/x/one.wav"), expected);
  EXPECT_EQ(SecondsOf(work() / "out/sound/x/one.wav"), kTime);
  EXPECT_EQ(SecondsOf(work() / "out/sound/two.wav"), kTime + 2);
}

// Every problem that -t --json counts in its total has its own line, the
// archive's own ones too.
TEST_F(EverydayTest, TestJsonGivesArchiveProblemsTheirLine) {
  ZipWriter zip;
  zip.Add("sound/a.wav", testing::FilledSound(1, 64, 3));
  std::vector<std::uint8_t> archive = zip.Finish();
  archive.resize(archive.size() - 10);  // the end record is gone
  WriteBytes(work() / "cut.iwd", archive);
  const RunResult run = Run({"-t", "--json", "cut.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("{\"archive\":\"cut.iwd\",\"kind\":\"archive\",\"problems\":[\"no "
                         "central directory; reading the local headers from the start\"]}\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"kind\":\"total\",\"sound_entries\":1,\"problems\":1}"),
            std::string::npos)
      << run.out;
  // Without --json the line is on standard error alone.
  EXPECT_EQ(Run({"-t", "cut.iwd"}).out, "");
}

}  // namespace
}  // namespace zarvok
