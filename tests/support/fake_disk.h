// An in-memory disk and console that record what extraction does. The disk
// may be used by the pool's workers at once: its records are kept under a
// lock, and a write can be held at a known point until another file lands.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/disk_interface.h"

namespace zarvok::testing {

class FakeDisk : public DiskInterface {
 public:
  std::unique_ptr<FileImage> LoadFile(const std::string& path, Status* status) override;
  Status MakeDirectory(const std::string& path) override;
  bool IsDirectory(const std::string& path) override { return directories.count(path) != 0; }
  void Protect(const std::string& path) override { protected_paths.insert(path); }
  std::unique_ptr<OutputDirectory> OpenDirectory(const std::string& root, std::string_view relative,
                                                 Status* status,
                                                 std::string* failed_level) override;

  // The first file made at `path` stops at its first write until a file at
  // one of `until` is committed, so that a test knows what runs meanwhile.
  void HoldFirstWrite(const std::string& path, std::set<std::string> until);

  // Inputs and failures to stage.
  std::map<std::string, std::vector<std::uint8_t>> inputs;
  std::set<std::string> refused_directories;
  std::set<std::string> refused_files;
  std::set<std::string> read_only_files;  // among `files`: Commit cannot replace them

  // What happened, in order.
  std::vector<std::string> directory_calls;
  std::vector<std::string> opened_directories;  // OpenDirectory's `relative`, each call
  std::vector<std::string> closed_directories;  // the OutputDirectory freed, by path
  std::vector<std::string> write_calls;
  std::set<std::string> directories;
  std::set<std::string> protected_paths;
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::map<std::string, std::optional<std::int64_t>> times;
  // Commits in order, each with the last byte of its file.
  std::vector<std::pair<std::string, std::uint8_t>> commits;
  std::vector<std::thread::id> commit_threads;  // the thread that made each of them

  // Workers share the disk: the records above change under this lock.
  struct Gate {
    std::mutex mutex;
    std::condition_variable committed;
    std::string held_path;
    bool hold_used = false;
    std::set<std::string> release_on;
    bool released = true;
  };
  std::unique_ptr<Gate> gate = std::make_unique<Gate>();
};

class RecordingConsole : public Console {
 public:
  void Progress(std::string_view text) override { progress += text; }
  void Report(std::string_view line) override { reports.emplace_back(line); }
  void Listing(std::string_view line) override { listing.emplace_back(line); }
  void Status(std::string_view line) override { statuses.emplace_back(line); }
  void ClearStatus() override { statuses.emplace_back("(cleared)"); }
  void Message(std::string_view text, std::string_view caption, MessageStyle style) override {
    messages.push_back({std::string(text), std::string(caption), style});
  }
  std::string FinishOutput() override { return {}; }

  struct Box {
    std::string text;
    std::string caption;
    MessageStyle style;
  };
  std::string progress;
  std::vector<std::string> reports;
  std::vector<std::string> listing;
  std::vector<std::string> statuses;
  std::vector<Box> messages;
};

}  // namespace zarvok::testing
