// Standard output that holds what the run makes (-O, -l, -t --json): once its
// reader is gone the run ends at once and says nothing, as any writer into
// a closed pipe ends. Each run is held by the pipe itself: its reader takes
// the first bytes and closes it while the run still has far more to write.
// A stream that takes nothing fails each file whose bytes it refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::RunResult;
using testing::Target;
using testing::WriteBytes;

// The run's standard output goes to a reader that takes 100 bytes and goes
// away; the status is the run's own, as `set -o pipefail` sees it.
constexpr const char* kReaderTakes100Bytes =
    "\"$0\" \"$@\" | head -c 100 > /dev/null; exit \"${PIPESTATUS[0]}\"";

class ClosedPipeTest : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    // Each far more than a pipe and a reader's buffer hold: about 1 MB of
    // sound bytes, 450 kB of listing.
    ZipWriter sounds;
    for (int i = 0; i < 50; ++i) {
      sounds.Add("sound/" + std::to_string(i) + ".wav",
                 testing::FilledSound(1, 20000, static_cast<std::uint8_t>(i % 7)));
    }
    WriteBytes(sandbox_.root() / "sounds.iwd", sounds.Finish());
    ZipWriter listed;
    for (int i = 0; i < 3000; ++i) {
      listed.Add("sound/" + std::to_string(i) + std::string(100, 'l') + ".wav",
                 testing::FilledSound(1, 10, 0));
    }
    WriteBytes(sandbox_.root() / "listed.iwd", listed.Finish());
  }

  // Ended by SIGPIPE on Linux (128 + 13); a Windows console tool has no such
  // signal and fails quietly.
  int ClosedPipeStatus() const { return GetParam().launcher.empty() ? 141 : 1; }

  BinarySandbox sandbox_{GetParam()};
};

TEST_P(ClosedPipeTest, TheRunEndsAtOnceWithNoLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"-O", "-q", "sounds.iwd"},
      {"-O", "sounds.iwd"},
      {"-O", "-q", "-j", "4", "-p", "sounds.iwd"},
      {"-l", "listed.iwd"},
      {"-l", "-q", "listed.iwd", "sounds.iwd"},
      {"-t", "--json", "listed.iwd"},
      {"-t", "--json", "-q", "-j", "8", "listed.iwd"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg;
    RunResult run = sandbox_.RunWrapped({"/bin/bash", "-c", kReaderTakes100Bytes}, args);
    EXPECT_EQ(run.status, ClosedPipeStatus()) << shown << "\n" << run.err;
    // No line of any kind: neither a failure per file, nor a summary.
    EXPECT_EQ(run.err.find("zarvok:"), std::string::npos) << shown << "\n" << run.err;
    EXPECT_EQ(run.err.find("Broken pipe"), std::string::npos) << shown << "\n" << run.err;
    EXPECT_FALSE(fs::exists(sandbox_.out_dir() / "sound")) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, ClosedPipeTest, ::testing::ValuesIn(testing::AllTargets()),
                         [](const auto& info) { return info.param.name; });

// Every write fails: each file is named once, as its own bytes fail, and
// none counts as written.
TEST(StandardOutputTest, AStreamThatTakesNothingFailsEachFileByItsName) {
  BinarySandbox sandbox;
  ZipWriter zip;
  for (int i = 0; i < 4; ++i) {
    zip.Add("sound/" + std::to_string(i) + ".wav", testing::FilledSound(1, 100, 0));
  }
  WriteBytes(sandbox.root() / "small.iwd", zip.Finish());
  RunResult run =
      sandbox.RunWrapped({"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full"}, {"-O", "small.iwd"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::string failures;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": cannot write ") != std::string::npos) failures.append(line).append("\n");
  }
  std::string expected;
  for (int i = 0; i < 4; ++i) {
    const std::string entry = "sound/" + std::to_string(i) + ".wav";
    expected += "zarvok: small.iwd: ";
    expected += entry;
    expected += ": cannot write ";
    expected += entry;
    expected += ": No space left on device\n";
  }
  EXPECT_EQ(failures, expected) << run.err;
  // Whatever the summary says of them, no file is among those written.
  EXPECT_EQ(std::regex_search(run.err, std::regex("[1-9][0-9,]* sound files? written")), false)
      << run.err;
}

}  // namespace
}  // namespace zarvok
