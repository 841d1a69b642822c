// Archive paths that are no regular files: in a directory given for its
// archives they are named and passed over, never opened; named on their own
// they are read as streams.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// A run that would wait forever is ended, and fails, instead of hanging.
constexpr const char* kEndsBy = "exec timeout 60 \"$0\" \"$@\"";

std::vector<std::uint8_t> ArchiveOf(const std::string& name) {
  ZipWriter zip;
  zip.Add(name, testing::FilledSound(1, 100, 0x31));
  return zip.Finish();
}

// main/ holds two archives and, between them in name order, a FIFO that no
// one writes, and a link to a device.
TEST(NotRegularFilesTest, AFolderStandsForItsRegularArchivesOnly) {
  BinarySandbox sandbox;
  const fs::path main = sandbox.root() / "main";
  WriteBytes(main / "a.iwd", ArchiveOf("sound/a.wav"));
  ASSERT_EQ(mkfifo((main / "b.iwd").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", main / "c.iwd");
  WriteBytes(main / "d.iwd", ArchiveOf("sound/d.wav"));
  const std::string skipped =
      "zarvok: main/b.iwd: not a regular file; skipped\n"
      "zarvok: main/c.iwd: not a regular file; skipped\n";

  RunResult listed = sandbox.RunWrapped({"/bin/sh", "-c", kEndsBy}, {"-l", "main"});
  EXPECT_EQ(listed.status, 1) << listed.err;
  EXPECT_EQ(listed.err, skipped);
  EXPECT_NE(listed.out.find("sound/a.wav"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("sound/d.wav"), std::string::npos) << listed.out;

  RunResult written =
      sandbox.RunWrapped({"/bin/sh", "-c", kEndsBy}, {"-n", "-q", "-o", "out", "main"});
  EXPECT_EQ(written.status, 1) << written.err;
  EXPECT_EQ(written.err, skipped);
  EXPECT_TRUE(fs::is_regular_file(sandbox.root() / "out/sound/a.wav"));
  EXPECT_TRUE(fs::is_regular_file(sandbox.root() / "out/sound/d.wav"));
}

// Named on its own, a FIFO is an archive read as a stream: the run opens it
// without waiting and reads it once its writer, started alongside, comes.
TEST(NotRegularFilesTest, AFifoNamedOnItsOwnIsReadAsAStream) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "a.iwd", ArchiveOf("sound/fed.wav"));
  ASSERT_EQ(mkfifo((sandbox.root() / "fifo").c_str(), 0644), 0);
  RunResult run = sandbox.RunWrapped(
      {"/bin/sh", "-c", std::string("cat a.iwd > fifo & ") + kEndsBy}, {"-l", "fifo"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("sound/fed.wav"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace zarvok
