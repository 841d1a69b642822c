// What becomes of files already in the output directory: replaced by
// default, kept with -k, replaced only by newer entries with -u, and never a
// read-only one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/console_texts.h"
#include "support/files.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

// Plants short old files with chosen modification times in the output directory, runs the built
// program there, and compares exit status, error text, bytes and times with what each option
// promises. The fixture packs two sounds of equal size into one archive: a.wav is the one that
// meets an existing file, while b.wav mostly shows that the rest of the run goes on as usual.
// Files stay in the sandbox between runs, so loops clear or rewrite the output first. The last
// test repeats keep and update for each build target in a sandbox of its own.
constexpr std::uint32_t kAudioLength = 1000;
constexpr long kFileSize = 2096 + kAudioLength;
// Well before and well after the entries' date (2025-01-01) in any zone.
constexpr std::int64_t kOlder = 1577836800;  // 2020-01-01
constexpr std::int64_t kNewer = 1893456000;  // 2030-01-01

// Three bytes against the 3096 of an extracted file, so size alone tells a kept file from a
// replaced one.
const std::vector<std::uint8_t> kOldBytes = {'o', 'l', 'd'};

// Sets access and modification time alike, with zero nanoseconds. Call it after writing the bytes,
// since a write moves the time to now. A failed ASSERT leaves only this helper, and the calling
// test runs on.
void SetModificationTime(const fs::path& path, std::int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Whole seconds only. EXPECT is used because ASSERT cannot stand in a function that returns a
// value; after a failed stat the zeroed struct yields 0.
std::int64_t ModificationTimeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mtim.tv_sec;
}

class OverwriteTest : public ::testing::Test {
 protected:
  OverwriteTest() {
    ZipWriter zip;
    zip.Add("sound/a.wav", testing::FilledSound(1, kAudioLength, 0x11));
    zip.Add("sound/b.wav", testing::FilledSound(1, kAudioLength, 0x22));
    WriteBytes(work() / "x.iwd", zip.Finish());
  }
  fs::path work() const { return sandbox_.root() / "work"; }
  fs::path existing() const { return work() / "out/sound/a.wav"; }
  // Puts the case's options before the fixed arguments and runs inside work(), so messages carry
  // the relative names x.iwd and out/ that the expected texts spell out.
  RunResult Run(std::vector<std::string> args) const {
    args.insert(args.end(), {"-n", "-o", "out", "x.iwd"});
    return sandbox_.Run(args, work());
  }
  BinarySandbox sandbox_;
};

// Builds the expected closing line. files counts only the entries written, and the size follows
// from it: 2 files give 2 * 3096 = 6192 bytes. Kept files are counted apart, so one written and
// one kept is SummaryWith(1, 1).
std::string SummaryWith(int files, int kept, int failures = 0) {
  std::string line = "zarvok: x.iwd: " +
                     testing::SummaryWords("out/", files, files * kFileSize, 0, 0, 0, failures);
  // The kept files follow the size, before any problem.
  if (kept > 0)
    line.insert(std::min(line.find(';'), line.size()), ", " + std::to_string(kept) + " kept");
  return line + "\n";
}

TEST_F(OverwriteTest, ExistingFileReplacedKeptOrUpdatedByTheEntryTime) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::int64_t existing_time;
    bool replaced;
  };
  const Case cases[] = {
      {"by default an older file is replaced", {}, kOlder, true},
      {"by default a newer file is replaced too", {}, kNewer, true},
      {"-k keeps an older file", {"-k"}, kOlder, false},
      {"--keep keeps a newer file", {"--keep"}, kNewer, false},
      {"-u replaces an older file", {"-u"}, kOlder, true},
      {"--update keeps a newer file", {"--update"}, kNewer, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one sandbox; a b.wav left by the case before would count as an existing file
    // and change the summary.
    fs::remove_all(work() / "out");
    WriteBytes(existing(), kOldBytes);
    SetModificationTime(existing(), c.existing_time);
    RunResult run = Run(c.options);
    EXPECT_EQ(run.status, 0);
    // b.wav is written in each case, so the count is 2 when a.wav is replaced, and 1 written plus
    // 1 kept when it is not.
    EXPECT_EQ(run.err, SummaryWith(c.replaced ? 2 : 1, c.replaced ? 0 : 1) + testing::kDoneBox);
    if (c.replaced) {
      EXPECT_EQ(ReadBytes(existing()).size(), static_cast<std::size_t>(kFileSize));
      // Compares only against the planted time, so the check does not depend on the time zone in
      // which the entry's date is read.
      EXPECT_NE(ModificationTimeOf(existing()), c.existing_time);
    } else {
      EXPECT_EQ(ReadBytes(existing()), kOldBytes);
      EXPECT_EQ(ModificationTimeOf(existing()), c.existing_time);
    }
    // The other entry had no file in the way.
    EXPECT_EQ(ReadBytes(work() / "out/sound/b.wav").size(), static_cast<std::size_t>(kFileSize));
    // The exact list also shows that no temporary file stays behind.
    EXPECT_EQ(testing::FilesBelow(work() / "out"),
              (std::vector<std::string>{"sound/a.wav", "sound/b.wav"}));
  }
}

// A second run with -u finds files of the entries' own time: nothing is newer.
TEST_F(OverwriteTest, UpdateAfterExtractionKeepsEveryFile) {
  ASSERT_EQ(Run({}).status, 0);
  // Taken from the extracted file rather than computed, so the test holds in any time zone. Equal
  // times must count as not newer, or the second run would write both files again.
  const std::int64_t entry_time = ModificationTimeOf(existing());
  RunResult again = Run({"-u"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, SummaryWith(0, 2) + testing::kDoneBox);
  EXPECT_EQ(ModificationTimeOf(existing()), entry_time);
}

// rename() would replace a read-only file regardless of its mode; the tool
// leaves it and says why, whoever runs it.
TEST_F(OverwriteTest, ReadOnlyFileIsNotReplaced) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"-u"}}) {
    SCOPED_TRACE(options.empty() ? "replace" : "update");
    fs::remove_all(work() / "out");
    WriteBytes(existing(), kOldBytes);
    // The old time matters for the -u round: with a newer file the entry would be passed over as
    // kept, and the refusal to write would not be reached.
    SetModificationTime(existing(), kOlder);
    // permissions() replaces the whole mode by default, so this leaves 0440 with no write bit. The
    // next round can still remove the file, as deletion depends on the directory's mode.
    fs::permissions(existing(), fs::perms::owner_read | fs::perms::group_read);
    RunResult run = Run(options);
    EXPECT_EQ(run.status, 1);
    // One refused entry does not stop the run: b.wav is still written and counted, and the failure
    // shows in the summary and in status 1.
    EXPECT_EQ(run.err,
              "zarvok: x.iwd: sound/a.wav: cannot write out/sound/a.wav: Permission denied\n" +
                  SummaryWith(1, 0, 1) + testing::kDoneBox);
    EXPECT_EQ(ReadBytes(existing()), kOldBytes);
    EXPECT_EQ(testing::FilesBelow(work() / "out"),
              (std::vector<std::string>{"sound/a.wav", "sound/b.wav"}));
  }
  // Kept is what -k does with any file.
  RunResult kept = Run({"-k"});
  // The output of the last round is still there, a read-only a.wav and an extracted b.wav. Both
  // are kept, and with no attempt to write there is no error.
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(kept.err, SummaryWith(0, 2) + testing::kDoneBox);
}

// --convert takes -k too; its inputs carry no time, so -u replaces nothing.
TEST_F(OverwriteTest, ConvertKeepsWhatIsThereWhenAsked) {
  WriteBytes(work() / "loose/shot.wav", testing::FilledSound(1, kAudioLength, 0x33));
  // The empty string stands for a run without an option, the only one of the three that must
  // replace the file.
  for (const char* option : {"-k", "-u", ""}) {
    SCOPED_TRACE(option);
    WriteBytes(work() / "out/shot.wav", kOldBytes);
    std::vector<std::string> args = {"-c", "-o", "out", "loose/shot.wav"};
    // An empty string must not be passed on, because the program would receive it as an argument
    // of its own.
    if (*option != '\0') args.insert(args.begin(), option);
    // Goes to the sandbox directly, since the fixture's Run would add the archive arguments.
    RunResult run = sandbox_.Run(args, work());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(work() / "out/shot.wav").size(),
              *option == '\0' ? static_cast<std::size_t>(kFileSize) : kOldBytes.size());
  }
}

// Each build decides at its own commit: the rename on Linux, the move on
// Windows (under Wine where it was built).
class OverwriteOnEveryBuildTest : public ::testing::TestWithParam<testing::Target> {};

// First a.wav exists and b.wav does not, so -k must keep one and write the other. Then both exist,
// one older and one newer than the entries, and a single -u run has to decide differently for
// each.
TEST_P(OverwriteOnEveryBuildTest, KeepAndUpdateByTheFileTimes) {
  BinarySandbox sandbox(GetParam());
  ZipWriter zip;
  zip.Add("sound/a.wav", testing::FilledSound(1, kAudioLength, 0x11));
  zip.Add("sound/b.wav", testing::FilledSound(1, kAudioLength, 0x22));
  WriteBytes(sandbox.root() / "x.iwd", zip.Finish());
  const fs::path a = sandbox.root() / "out/sound/a.wav";
  const fs::path b = sandbox.root() / "out/sound/b.wav";
  const auto run = [&](const char* option) {
    return sandbox.Run({option, "-n", "-q", "-o", "out", "x.iwd"}).status;
  };
  WriteBytes(a, kOldBytes);
  EXPECT_EQ(run("-k"), 0);
  EXPECT_EQ(ReadBytes(a), kOldBytes);
  EXPECT_EQ(ReadBytes(b).size(), static_cast<std::size_t>(kFileSize));
  // a.wav still holds the old bytes that -k left, so only its time needs setting; b.wav was
  // extracted by that run and has to be overwritten first.
  SetModificationTime(a, kOlder);
  WriteBytes(b, kOldBytes);
  SetModificationTime(b, kNewer);
  EXPECT_EQ(run("-u"), 0);
  EXPECT_EQ(ReadBytes(a).size(), static_cast<std::size_t>(kFileSize));
  EXPECT_EQ(ReadBytes(b), kOldBytes);
  EXPECT_EQ(testing::FilesBelow(sandbox.root() / "out"),
            (std::vector<std::string>{"sound/a.wav", "sound/b.wav"}));
}

// The target's name becomes the end of the test name, so GoogleTest needs it to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, OverwriteOnEveryBuildTest,
                         ::testing::ValuesIn(testing::AllTargets()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zarvok
