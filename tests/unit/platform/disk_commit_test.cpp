// The real disk decides about a file already at the name when the new file
// is committed, not when it was started.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/disk_interface.h"
#include "support/files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using testing::FilesBelow;
using testing::ReadBytes;
using testing::WriteBytes;

class DiskCommitTest : public ::testing::Test {
 protected:
  DiskCommitTest() {
    std::string pattern = (fs::temp_directory_path() / "zarvok-commit-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~DiskCommitTest() override { fs::remove_all(root_); }

  // Starts "x.wav" holding "new", lets `meanwhile` run, then commits.
  Status CommitAfter(ExistingFile existing, std::optional<std::int64_t> time,
                     const std::function<void()>& meanwhile, CommitOutcome* outcome) {
    Status status;
    std::unique_ptr<OutputDirectory> directory =
        RealDisk().OpenDirectory(root_.string(), "", &status, nullptr);
    EXPECT_TRUE(status.ok());
    std::unique_ptr<OutputFile> file = directory->CreateFile("x.wav", &status);
    EXPECT_TRUE(status.ok());
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    const ByteSpan pieces[] = {bytes};
    EXPECT_TRUE(file->Append(pieces).ok());
    file->SetExisting(existing);
    meanwhile();
    return file->Commit(time, outcome);
  }

  fs::path root_;
};

TEST_F(DiskCommitTest, FileThatAppearsBeforeCommitIsJudgedThen) {
  const std::vector<std::uint8_t> old_bytes = {'o', 'l', 'd'};
  const std::vector<std::uint8_t> new_bytes = {'n', 'e', 'w'};
  const fs::path target = root_ / "x.wav";
  struct Case {
    const char* what;
    ExistingFile existing;
    bool replaced;
  };
  const Case cases[] = {
      {"replace", ExistingFile::kReplace, true},
      {"keep", ExistingFile::kKeep, false},
      // The file written meanwhile is newer than 1970.
      {"update", ExistingFile::kUpdate, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(target);
    CommitOutcome outcome = CommitOutcome::kPlaced;
    const Status status = CommitAfter(
        c.existing, 0, [&] { WriteBytes(target, old_bytes); }, &outcome);
    EXPECT_TRUE(status.ok()) << status.reason();
    EXPECT_EQ(outcome, c.replaced ? CommitOutcome::kPlaced : CommitOutcome::kKept);
    EXPECT_EQ(ReadBytes(target), c.replaced ? new_bytes : old_bytes);
    // No temporary file is left either way.
    EXPECT_EQ(FilesBelow(root_), std::vector<std::string>{"x.wav"});
  }
  // Nothing in the way: every policy writes the file.
  for (ExistingFile existing : {ExistingFile::kKeep, ExistingFile::kUpdate}) {
    fs::remove(target);
    CommitOutcome outcome = CommitOutcome::kKept;
    const Status status = CommitAfter(
        existing, std::nullopt, [] {}, &outcome);
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(outcome, CommitOutcome::kPlaced);
    EXPECT_EQ(ReadBytes(target), new_bytes);
  }
}

}  // namespace
}  // namespace zarvok
