// The Windows build's two streams and its habits, run under Wine: standard
// output and error in one file keep their order, "/?" shows the usage, and a
// system reason ends with no period of its own inside a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/files.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

using testing::BinarySandbox;
using testing::RunResult;
using testing::WriteBytes;

// zarvok.exe -n a.iwd b.iwd > log 2>&1: each archive's summary and problem
// lines come where they happened, between the "Onto" blocks.
TEST(WindowsStreamsTest, OneFileForBothStreamsKeepsTheirOrder) {
  BinarySandbox sandbox(testing::WindowsTarget());
  WriteBytes(sandbox.root() / "a.iwd", samplekit::MakeSampleArchive());
  samplekit::ZipWriter zip;
  zip.Add("../away.wav", testing::FilledSound(1, 10, 1));
  WriteBytes(sandbox.root() / "b.iwd", zip.Finish());
  const RunResult run = sandbox.RunWrapped({"/bin/sh", "-c", "exec \"$0\" \"$@\" > log 2>&1"},
                                           {"-n", "-o", "out", "a.iwd", "b.iwd"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::uint8_t> bytes = testing::ReadBytes(sandbox.root() / "log");
  const std::string log(bytes.begin(), bytes.end());
  const std::vector<std::string> in_order = {
      "Onto a.iwd",
      "zarvok: a.iwd: 4 sound files written below out\\",
      "Onto b.iwd",
      "zarvok: b.iwd: ../away.wav: unsafe name (parent directory); passed over\r\n",
      "zarvok: b.iwd: 0 sound files written below out\\; passed over: 1 unsafe name\r\n",
      "zarvok: 2 archives: ",
      "[Zarvok]\r\nDone!\r\n",
  };
  std::size_t at = 0;
  for (const std::string& text : in_order) {
    const std::size_t found = log.find(text, at);
    ASSERT_NE(found, std::string::npos) << "'" << text << "' after " << at << " in:\n" << log;
    at = found + text.size();
  }
}

TEST(WindowsStreamsTest, SlashQuestionMarkShowsTheUsage) {
  BinarySandbox sandbox(testing::WindowsTarget());
  const RunResult run = sandbox.Run({"/?"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("Usage: zarvok [OPTIONS] ARCHIVE.iwd...\r\n"), 0U) << run.out;
  EXPECT_EQ(run.err, "");
}

// "...: The system cannot find the file specified; skipped", not "...
// specified.; skipped".
TEST(WindowsStreamsTest, ASystemReasonHasNoPeriodInsideALine) {
  BinarySandbox sandbox(testing::WindowsTarget());
  const RunResult run = sandbox.Run({"-n", "missing.iwd"});
  EXPECT_EQ(run.status, 1);
  const std::size_t line = run.err.find("zarvok: missing.iwd: cannot be opened: ");
  ASSERT_NE(line, std::string::npos) << run.err;
  const std::string shown = run.err.substr(line, run.err.find('\r', line) - line);
  EXPECT_TRUE(shown.ends_with("; skipped")) << shown;
  EXPECT_EQ(shown.find(".;"), std::string::npos) << shown;
}

}  // namespace
}  // namespace zarvok
