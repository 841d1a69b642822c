// Extracting (or listing) every entry of one loaded archive, with a pool of
// workers: entries are taken from the archive in order, worked on by any
// worker, and what each has to say is said in archive order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "extract/extract_archive.h"
#include "extract/progress_line.h"
#include "extract/reporter.h"
#include "extract/transcript.h"
#include "extract/work_queue.h"
#include "platform/disk_interface.h"
#include "zip/archive_entry.h"
#include "zip/central_directory.h"

namespace zarvok {

class EntrySource;
class EntryWorker;

class EntryExtractor {
 public:
  EntryExtractor(std::string_view archive_path, const ExtractionSetup& setup);
  ~EntryExtractor();
  EntryExtractor(const EntryExtractor&) = delete;
  EntryExtractor& operator=(const EntryExtractor&) = delete;

  ExtractionCounts Run(FileImage& image);

 private:
  // One entry between being read from the archive and being said.
  struct Task {
    std::size_t index = 0;  // in archive order, from 1
    ArchiveEntry entry;     // its name is `name`
    std::string name;       // in UTF-8, or the stored bytes escaped when not decoded
    bool name_decoded = true;
    std::size_t directory = 0;      // where its file would go, hashed
    std::size_t name_key = 0;       // its output name, hashed
    std::size_t after = 0;          // an earlier entry of the same output name, or 0
    std::size_t weight = 0;         // its bytes that the workers touch in the mapping
    bool read_apart = false;        // its bytes are read apart from the mapping
    std::size_t release_round = 0;  // weight counts only while this is release_round_
    bool taken = false;
    bool done = false;
    bool waited_on = false;  // a later entry of the same output name waits for it
    Transcript transcript;
    ExtractionCounts counts;
  };

  // What a task's names hold, counted against the room for names in flight.
  static std::size_t NameBytes(const Task& task) {
    return task.name.size() + task.entry.name.size();
  }
  void Admit(EntrySource& source);
  void ReleaseBehindReading();
  Task* Pick();
  bool IsDone(std::size_t index) const;
  void Work(EntryWorker& worker, Task* task);
  void WorkerLoop(EntryWorker& worker);
  void Say(Task& task);
  void Stop();
  void ReportDirectory(DirectoryState state);

  std::string_view archive_path_;
  const ExtractionSetup& setup_;
  Reporter reporter_;
  ProgressLine progress_;  // drawn when setup_.show_progress
  ExtractionCounts counts_;

  // Guarded by mutex_ while workers run.
  std::mutex mutex_;
  std::condition_variable changed_;  // work to take, an entry to say, or the end
  EntrySource* source_ = nullptr;
  FileImage* image_ = nullptr;
  std::size_t total_ = 0;                        // entries the central directory lists
  std::deque<std::unique_ptr<Task>> in_flight_;  // archive order
  std::size_t first_index_ = 1;                  // of in_flight_.front()
  std::size_t next_index_ = 1;
  std::size_t bytes_in_flight_ = 0;
  std::size_t mapped_in_flight_ = 0;  // entries worked on through the mapping
  std::size_t release_round_ = 0;     // times the mapping was handed back behind the reading
  std::size_t admitted_to_ = 0;       // the furthest entry data read in, as an offset
  bool source_ended_ = false;
  bool stopping_ = false;
  // Output names (hashed) of the entries in flight -> the latest with it.
  std::unordered_map<std::size_t, std::size_t> last_with_name_;
  std::size_t names_in_flight_ = 0;  // bytes of the names held
  WorkQueue queue_;
};

}  // namespace zarvok
