// Extracting (or listing) every entry of one loaded archive, with a pool of
// workers: entries are read from the archive in order, worked on by any
// worker, and their lines are written out in archive order.
//
// The pool is built of parts, each with one job, all under one lock:
//   WorkQueue      which entries a free worker takes next (runs of small
//                  entries of one directory, or one large entry);
//   OutputOrder    the entries held, in archive order; lines go out from
//                  its front only;
//   MemoryWindow   how many entries, mapped bytes and name bytes are held,
//                  and when the mapping's pages are handed back;
//   PathConflicts  which earlier entry a later one of the same output path
//                  (or of a file and a directory of one name) waits for.
// Every thread, the calling one included, runs WorkerLoop; no thread waits
// on another to be handed its work.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/disk_interface.h"
#include "pool/entry_work.h"
#include "pool/memory_window.h"
#include "pool/output_order.h"
#include "pool/path_conflicts.h"
#include "pool/pool_entry.h"
#include "pool/work_queue.h"
#include "run/extraction_setup.h"
#include "util/thread_annotations.h"
#include "words/progress_line.h"
#include "words/reporter.h"
#include "zip/central_directory.h"

namespace zarvok {

class EntrySource;

class EntryExtractor {
 public:
  EntryExtractor(std::string_view archive_path, const ExtractionSetup& setup,
                 EntryWorkMaker make_work);
  ~EntryExtractor();
  EntryExtractor(const EntryExtractor&) = delete;
  EntryExtractor& operator=(const EntryExtractor&) = delete;

  ExtractionCounts Run(FileImage& image);

 private:
  // Lets the lock go while it reads, and holds it again when it returns.
  void Admit() REQUIRES(mutex_);
  void Prepare(PoolEntry& held, PatternMatches* matches, PatternMatches* named_paths) const;
  void EnterRead() REQUIRES(mutex_);
  void TakeRun(std::vector<PoolEntry*>* run) REQUIRES(mutex_);
  void WorkRun(EntryWork& worker, const std::vector<PoolEntry*>& run) EXCLUDES(mutex_);
  void WriteOutDone() REQUIRES(mutex_);
  void WorkerLoop(EntryWork& worker) EXCLUDES(mutex_);
  void WriteOut(PoolEntry& held) REQUIRES(mutex_);
  void Stop() REQUIRES(mutex_);
  void ReportDirectory(DirectoryState state) REQUIRES(mutex_);

  // Set before the workers start and only read while they run.
  // A problem of the whole archive: its line, and with -t --json its object.
  void ReportArchiveProblem(const std::string& what) REQUIRES(mutex_);

  const std::string_view archive_path_;
  const ExtractionSetup& setup_;
  const EntryWorkMaker make_work_;
  FileImage* image_ = nullptr;
  std::size_t total_ = 0;  // entries the central directory lists

  Mutex mutex_;
  CondVar changed_;  // work to take, or the end
  // The console, the counts and the archive's reading belong to whichever
  // thread holds the lock: lines go out with it held, one thread at a time.
  Reporter reporter_ GUARDED_BY(mutex_);
  ProgressLine progress_ GUARDED_BY(mutex_);  // drawn when setup_.show_progress
  ExtractionCounts counts_ GUARDED_BY(mutex_);
  // Read by the one thread that set reading_, without the lock.
  EntrySource* source_ = nullptr;
  bool reading_ GUARDED_BY(mutex_) = false;
  // Entries read that found no room in the window yet, in archive order.
  std::deque<std::unique_ptr<PoolEntry>> read_ GUARDED_BY(mutex_);
  std::size_t next_index_ GUARDED_BY(mutex_) = 1;
  bool source_ended_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  unsigned idle_ GUARDED_BY(mutex_) = 0;  // workers waiting on changed_
  OutputOrder order_ GUARDED_BY(mutex_);
  std::optional<MemoryWindow> window_ GUARDED_BY(mutex_);  // over image_, from Run on
  PathConflicts paths_ GUARDED_BY(mutex_);
  WorkQueue queue_ GUARDED_BY(mutex_);
  // Entries whose lines are out, cleared for the next ones to be read.
  std::vector<std::unique_ptr<PoolEntry>> spare_ GUARDED_BY(mutex_);
  // stopping_, for a worker between the entries of its run (without the lock).
  std::atomic<bool> stop_seen_{false};
};

}  // namespace zarvok
