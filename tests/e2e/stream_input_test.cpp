// Archives read from streams (pipes, devices): one that is no ZIP archive is
// refused from its first bytes, and one that is is held on the disk, not in
// memory, leaving nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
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
using testing::WriteBytes;

using testing::RunsUnderAddressSanitizer;

// Runs the binary with `args`, its standard input the output of `feed`, under
// a limit of 300 MB of memory (none under AddressSanitizer, which cannot run
// under one), with TMPDIR the sandbox's "tmp".
RunResult RunFed(const BinarySandbox& sandbox, const std::string& feed,
                 const std::vector<std::string>& args) {
  fs::create_directories(sandbox.root() / "tmp");
  const std::string limit = RunsUnderAddressSanitizer() ? "" : "ulimit -v 300000; ";
  return sandbox.RunWrapped(
      {"/bin/sh", "-c", limit + "{ " + feed + "; } | TMPDIR=tmp exec \"$0\" \"$@\""}, args);
}

TEST(StreamInputTest, AStreamThatIsNoZipArchiveIsRefusedFromItsFirstBytes) {
  BinarySandbox sandbox;
  const std::string refused =
      "zarvok: /dev/stdin: not a ZIP archive (it does not begin with \"PK\")\n";
  RunResult piped =
      RunFed(sandbox, "printf XX; head -c 1073741824 /dev/zero", {"-l", "/dev/stdin"});
  EXPECT_EQ(piped.status, 64) << piped.err;
  EXPECT_EQ(piped.err.find(refused), 0U) << piped.err;
  // A device that never ends.
  RunResult device = sandbox.Run({"-n", "-l", "/dev/zero"});
  EXPECT_EQ(device.status, 64) << device.err;
  EXPECT_EQ(device.err.find("zarvok: /dev/zero: not a ZIP archive"), 0U) << device.err;
  // Nor is one that does not begin with the sound marker held to convert it.
  RunResult converted = sandbox.Run({"-n", "-c", "/dev/zero"});
  EXPECT_EQ(converted.status, 1) << converted.err;
  EXPECT_EQ(converted.err, "zarvok: /dev/zero: does not begin with the sound marker; left alone\n");
}

TEST(StreamInputTest, AZipStreamIsHeldOnTheDiskAndLeavesNothingBehind) {
  BinarySandbox sandbox;
  // 200 MB after "PK": far more than the memory limit allows twice over.
  RunResult zeros = RunFed(sandbox, "printf 'PK\\003\\004'; head -c 200000000 /dev/zero",
                           {"-l", "-j", "1", "/dev/stdin"});
  EXPECT_EQ(zeros.status, 1) << zeros.err;
  EXPECT_NE(zeros.err.find("zarvok: /dev/stdin: no central directory"), std::string::npos)
      << zeros.err;
  EXPECT_TRUE(fs::is_empty(sandbox.root() / "tmp"));

  // A true archive of some MB through a pipe lists as the file does.
  ZipWriter zip;
  for (int i = 0; i < 40; ++i) {
    zip.Add("sound/" + std::to_string(i) + ".wav", testing::FilledSound(1, 100'000, 0x21));
  }
  WriteBytes(sandbox.root() / "big.iwd", zip.Finish());
  RunResult from_file = sandbox.Run({"-l", "big.iwd"});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  RunResult piped = RunFed(sandbox, "cat big.iwd", {"-l", "-j", "1", "/dev/stdin"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  // Every line but the total, which names the archive.
  const auto entry_lines = [](const std::string& out) {
    return out.substr(0, out.rfind('\n', out.size() - 2) + 1);
  };
  EXPECT_EQ(entry_lines(piped.out), entry_lines(from_file.out));
  EXPECT_NE(piped.out.find("\n/dev/stdin\t4083840\t"), std::string::npos) << piped.out;
  EXPECT_NE(piped.out.find("\ttotal: 40 sound entries\n"), std::string::npos) << piped.out;
  EXPECT_TRUE(fs::is_empty(sandbox.root() / "tmp"));
}

}  // namespace
}  // namespace zarvok
