/*
 * Keeps a whole disk in memory, so that extraction can run and be checked without a real one.
 * OpenDirectory makes the levels through MakeDirectory and returns a directory; CreateFile on that
 * returns a file, which gathers its bytes privately until Commit moves them into the shared
 * `files`. Files and directories hold a plain pointer to the FakeDisk, which must outlive them,
 * and change its records under the gate's mutex. Inputs, refusals and any hold have to be staged
 * before the work starts.
 */
#include "support/fake_disk.h"

#include "util/directory_levels.h"
#include "util/path.h"

namespace zarvok::testing {
namespace {

class FakeOutputFile : public OutputFile {
 public:
  FakeOutputFile(FakeDisk* disk, std::string path, bool held)
      : disk_(disk), path_(std::move(path)), held_(held) {}

  Status Append(std::span<const ByteSpan> pieces) override {
    // The flag is cleared before the wait, so only the first Append stops here, even one without
    // bytes. The wait gives up the mutex while it sleeps, which lets other files commit; it ends
    // only once one of the `until` paths is committed.
    if (held_) {
      held_ = false;
      std::unique_lock<std::mutex> lock(disk_->gate->mutex);
      disk_->gate->committed.wait(lock, [this] { return disk_->gate->released; });
    }
    for (const ByteSpan& piece : pieces) {
      // back() on an empty span is undefined, so empty pieces are passed over; a file that gets no
      // bytes is recorded with last byte 0.
      if (!piece.empty()) last_byte_ = piece.back();
      bytes_.insert(bytes_.end(), piece.begin(), piece.end());
    }
    return Status::Ok();
  }

  // A file already there is judged as the real disks judge it; one without
  // a time counts as older than any entry.
  Status Commit(std::optional<std::int64_t> modification_time, CommitOutcome* outcome) override {
    // Held from the judgement to the last record, so that two workers committing the same path are
    // judged one after the other.
    const std::lock_guard<std::mutex> lock(disk_->gate->mutex);
    *outcome = CommitOutcome::kKept;
    const auto there = disk_->files.find(path_);
    if (there != disk_->files.end()) {
      if (existing() == ExistingFile::kKeep) return Status::Ok();
      if (existing() == ExistingFile::kUpdate) {
        const std::optional<std::int64_t> old = disk_->times[path_];
        // Equal times keep the old file: with an old time of 100, a new 100 or 90 returns here and
        // 101 goes on. A commit without a time also keeps it.
        if (!modification_time || (old && *old >= *modification_time)) return Status::Ok();
      }
      // Checked only after the policy has chosen to replace, so a read-only file that is kept
      // anyway is no failure. The outcome is still kKept when this fails.
      if (disk_->read_only_files.count(path_) != 0) return Status::Failed("Permission denied");
    }
    *outcome = CommitOutcome::kPlaced;
    disk_->files[path_] = bytes_;
    disk_->times[path_] = modification_time;
    // Grows in step with `commit_threads` under the lock: the same index in both means the same
    // commit.
    disk_->commits.emplace_back(path_, last_byte_);
    disk_->commit_threads.push_back(std::this_thread::get_id());
    // The flag stays set, so a held file whose first write comes after this commit does not wait
    // at all.
    if (disk_->gate->release_on.count(path_) != 0) {
      disk_->gate->released = true;
      disk_->gate->committed.notify_all();
    }
    return Status::Ok();
  }

 private:
  FakeDisk* disk_;
  std::string path_;
  bool held_;
  std::uint8_t last_byte_ = 0;
  std::vector<std::uint8_t> bytes_;
};

class FakeOutputDirectory : public OutputDirectory {
 public:
  FakeOutputDirectory(FakeDisk* disk, std::string path) : disk_(disk), path_(std::move(path)) {}
  ~FakeOutputDirectory() override {
    // The mutex is not recursive: a directory must not be freed by a thread that already holds it.
    const std::lock_guard<std::mutex> lock(disk_->gate->mutex);
    disk_->closed_directories.push_back(path_);
  }
  FakeOutputDirectory(const FakeOutputDirectory&) = delete;
  FakeOutputDirectory& operator=(const FakeOutputDirectory&) = delete;

  std::unique_ptr<OutputFile> CreateFile(std::string_view name, Status* status) override {
    const std::string path = JoinPath(path_, name);
    const std::lock_guard<std::mutex> lock(disk_->gate->mutex);
    // Recorded before the refusal is looked up, so refused files and files that are never
    // committed are listed too.
    disk_->write_calls.push_back(path);
    if (disk_->refused_files.count(path) != 0) {
      *status = Status::Failed("No space left on device");
      return nullptr;
    }
    *status = Status::Ok();
    // The first file made at the held path uses up the hold; a second one at the same path writes
    // freely.
    const bool held = !disk_->gate->hold_used && path == disk_->gate->held_path;
    if (held) disk_->gate->hold_used = true;
    return std::make_unique<FakeOutputFile>(disk_, path, held);
  }

 private:
  FakeDisk* disk_;
  std::string path_;
};

}  // namespace

std::unique_ptr<FileImage> FakeDisk::LoadFile(const std::string& path, Status* status) {
  // Read without the lock, so `inputs` must not change while workers load files.
  auto found = inputs.find(path);
  if (found == inputs.end()) {
    *status = Status::Failed("No such file or directory");
    return nullptr;
  }
  *status = Status::Ok();
  return std::make_unique<MemoryFileImage>(found->second);
}

// It changes the disk's state, kept behind a pointer so that a disk can be assigned.
// NOLINTNEXTLINE(readability-make-member-function-const)
void FakeDisk::HoldFirstWrite(const std::string& path, std::set<std::string> until) {
  const std::lock_guard<std::mutex> lock(gate->mutex);
  gate->held_path = path;
  gate->hold_used = false;
  gate->release_on = std::move(until);
  gate->released = false;
}

Status FakeDisk::MakeDirectory(const std::string& path) {
  const std::lock_guard<std::mutex> lock(gate->mutex);
  // A refused directory appears among the calls but not in `directories`; making one that is
  // already there succeeds again.
  directory_calls.push_back(path);
  if (refused_directories.count(path) != 0) return Status::Failed("Permission denied");
  directories.insert(path);
  return Status::Ok();
}

std::unique_ptr<OutputDirectory> FakeDisk::OpenDirectory(const std::string& root,
                                                         std::string_view relative, Status* status,
                                                         std::string* failed_level) {
  {
    // The block ends before the walk, because MakeDirectory takes the same mutex and would
    // deadlock if it were still held.
    const std::lock_guard<std::mutex> lock(gate->mutex);
    opened_directories.emplace_back(relative);
  }
  std::string path = JoinPath(root, "");
  const bool reached =
      WalkDirectoryLevels(root, relative, failed_level, [&](const DirectoryLevels& level) {
        // Ends up as the deepest level made, which is the path that the returned directory gets.
        path = level.path();
        *status = MakeDirectory(path);
        return status->ok();
      });
  if (!reached) return nullptr;
  *status = Status::Ok();
  return std::make_unique<FakeOutputDirectory>(this, path);
}

}  // namespace zarvok::testing
