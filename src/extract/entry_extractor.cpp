#include "extract/entry_extractor.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "extract/directory_cache.h"
#include "extract/entry_listing.h"
#include "extract/entry_name.h"
#include "extract/entry_name_encoding.h"
#include "extract/entry_worker.h"
#include "extract/output_key.h"
#include "extract/printable.h"
#include "zip/entry_source.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

// What the entries read from the archive and not yet said bring in of the
// mapping stays this small whatever the archive: the pages behind are handed
// back as the entries are said, or behind the reading.
constexpr std::size_t kBytesInFlight = std::size_t{32} << 20;
// And so many of them at most: enough to span as many directories as there
// are workers when each holds hundreds of tiny files.
constexpr std::size_t kEntriesInFlight = 16384;
// One worker needs no more than a few to keep busy.
constexpr std::size_t kEntriesInFlightForOneJob = 64;
// And their names, which may be long, so many bytes at most.
constexpr std::size_t kNameBytesInFlight = std::size_t{8} << 20;
// Once the reading of entries has brought in so much of the mapping, it is
// handed back, if no entry in flight is worked on through it.
constexpr std::size_t kReleaseBehindReading = std::size_t{8} << 20;
// What a stored entry that is read apart brings in of the mapping, at most:
// its local header is read there, and a look maps up to 64 KiB around it.
constexpr std::size_t kMappedPerStoredEntry = std::size_t{128} << 10;
// From this size on, writing the file outweighs the directory's lock.
constexpr std::size_t kSharedDirectoryEntrySize = std::size_t{64} << 10;

}  // namespace

EntryExtractor::EntryExtractor(std::string_view archive_path, const ExtractionSetup& setup)
    : archive_path_(archive_path),
      setup_(setup),
      reporter_(*setup.console, archive_path),
      progress_(*setup.console) {}

EntryExtractor::~EntryExtractor() = default;

void EntryExtractor::Admit(EntrySource& source) {
  const std::size_t most = setup_.jobs > 1 ? kEntriesInFlight : kEntriesInFlightForOneJob;
  // Refilled in batches, so that idle workers are woken once per batch,
  // not once per entry.
  if (!in_flight_.empty() &&
      (in_flight_.size() > most / 2 || bytes_in_flight_ > kBytesInFlight / 2 ||
       names_in_flight_ > kNameBytesInFlight / 2)) {
    return;
  }
  while (!source_ended_ && !stopping_ && in_flight_.size() < most) {
    if (bytes_in_flight_ >= kReleaseBehindReading) ReleaseBehindReading();
    if (bytes_in_flight_ >= kBytesInFlight || names_in_flight_ >= kNameBytesInFlight) break;
    auto task = std::make_unique<Task>();
    if (!source.Next(&task->entry)) {
      source_ended_ = true;
      break;
    }
    task->index = next_index_++;
    // Patterns, rules, output names and every line take the name in UTF-8.
    task->name_decoded = DecodeEntryName(task->entry, &task->name);
    task->entry.name = task->name;
    // Patterns are matched here, in archive order; the archive's counts hold their matches.
    if (setup_.filter != nullptr && !setup_.filter->Takes(task->entry.name, &counts_.patterns)) {
      task->taken = task->done = true;
    } else if (!task->entry.name.empty()) {
      // Kept as hashes: what the pool holds follows the entries in flight,
      // however long the names; two names that share one only wait more.
      const std::string output_name = OutputName(task->entry.name);
      task->directory = std::hash<std::string>{}(OutputDirectoryKey(output_name));
      task->name_key = std::hash<std::string>{}(OutputKey(output_name));
      // A name stored twice: the later entry's file must be the one left.
      const auto [last, first] = last_with_name_.try_emplace(task->name_key, task->index);
      if (!first) {
        task->after = last->second;
        in_flight_[last->second - first_index_]->waited_on = true;
        last->second = task->index;
      }
    }
    if (!task->taken) {
      queue_.Add(task->index, task->directory,
                 task->entry.stored.size() >= kSharedDirectoryEntrySize);
    }
    // Stored bytes that are read apart from the mapping take little room in it.
    task->weight = task->entry.stored.size();
    task->read_apart = image_->ReadsApart() && setup_.mode != ExtractionMode::kList &&
                       task->entry.method == zip::kMethodStored;
    if (task->read_apart) {
      task->weight = std::min(task->weight, kMappedPerStoredEntry);
    } else {
      ++mapped_in_flight_;
    }
    if (!task->entry.stored.empty()) {
      admitted_to_ = std::max(admitted_to_, static_cast<std::size_t>(task->entry.stored.data() -
                                                                     image_->Bytes().data()));
    }
    task->release_round = release_round_;
    bytes_in_flight_ += task->weight;
    names_in_flight_ += NameBytes(*task);
    in_flight_.push_back(std::move(task));
  }
}

// When no entry in flight is worked on through the mapping, what the reading
// of the local headers brought in can go at once, not only once said.
void EntryExtractor::ReleaseBehindReading() {
  if (mapped_in_flight_ != 0) return;
  image_->Release(admitted_to_);
  // What the entries in flight weigh is gone with it; they no longer count.
  ++release_round_;
  bytes_in_flight_ = 0;
}

bool EntryExtractor::IsDone(std::size_t index) const {
  return index < first_index_ || in_flight_[index - first_index_]->done;
}

// The next entry to work on, if one may start: an entry whose name was
// stored before it waits for that earlier one to be done.
EntryExtractor::Task* EntryExtractor::Pick() {
  const std::size_t index = queue_.Take([this](std::size_t candidate) {
    const Task& task = *in_flight_[candidate - first_index_];
    return task.after == 0 || IsDone(task.after);
  });
  return index == 0 ? nullptr : in_flight_[index - first_index_].get();
}

void EntryExtractor::Work(EntryWorker& worker, Task* task) {
  worker.Visit(task->entry, task->name_decoded, &task->transcript, &task->counts);
}

// Every thread, the first included, runs this: it reads entries from the
// archive when few are left, says those that are done in archive order, and
// works on one; no thread waits on another to be handed its work.
void EntryExtractor::WorkerLoop(EntryWorker& worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Said in archive order, as soon as the earliest entry is done; then
    // the room that left is filled.
    while (!in_flight_.empty() && in_flight_.front()->done) {
      std::unique_ptr<Task> task = std::move(in_flight_.front());
      in_flight_.pop_front();
      ++first_index_;
      if (task->release_round == release_round_) bytes_in_flight_ -= task->weight;
      names_in_flight_ -= NameBytes(*task);
      if (!task->read_apart) --mapped_in_flight_;
      // Only later entries in flight need to know of an earlier one's name.
      const auto last = last_with_name_.find(task->name_key);
      if (last != last_with_name_.end() && last->second == task->index) {
        last_with_name_.erase(last);
      }
      if (!stopping_) {
        Say(*task);
      } else {
        // Work under way when the run stopped may have committed its file:
        // it is counted and said all the same.
        task->transcript.ReplayTo(*setup_.console);
        counts_ += task->counts;
      }
    }
    const std::size_t before = in_flight_.size();
    if (!stopping_) Admit(*source_);
    if (in_flight_.size() != before) changed_.notify_all();
    if (in_flight_.empty() && (source_ended_ || stopping_)) {
      changed_.notify_all();
      return;
    }
    Task* task = stopping_ ? nullptr : Pick();
    if (task == nullptr) {
      // Entries that needed no work (left out by the patterns) are said
      // now; else another thread works on what this one would wait for.
      if (!in_flight_.empty() && in_flight_.front()->done) continue;
      changed_.wait(lock);
      continue;
    }
    task->taken = true;
    lock.unlock();
    Work(worker, task);
    lock.lock();
    queue_.Leave(task->directory);
    task->done = true;
    // This thread says it next; others may take what waited for it.
    if (task->waited_on) changed_.notify_all();
  }
}

ExtractionCounts EntryExtractor::Run(FileImage& image) {
  const ByteSpan archive = image.Bytes();
  // The directory's pages go once read, as the entries' do behind the reading.
  EntrySource source(archive, [&image](std::uint64_t begin, std::uint64_t end) {
    image.ReleaseRange(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
  });
  source_ = &source;
  image_ = &image;
  ReportDirectory(source.directory());
  total_ = source.listed_count();
  const unsigned jobs = std::max(setup_.jobs, 1U);

  // Each directory is opened once for the archive, whichever workers use it.
  DirectoryCache directories(setup_.disk, setup_.output_root);
  std::vector<std::unique_ptr<EntryWorker>> workers;
  for (unsigned i = 0; i < jobs; ++i) {
    workers.push_back(std::make_unique<EntryWorker>(archive_path_, setup_, image, &directories));
  }
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < jobs; ++i) {
    // A thread the system cannot give (memory, limits) leaves the work to
    // those there are; the standard library says so only by throwing.
    try {
      threads.emplace_back([this, worker = workers[i].get()] { WorkerLoop(*worker); });
    } catch (const std::system_error&) {
      break;
    }
  }
  WorkerLoop(*workers.front());
  for (std::thread& thread : threads) thread.join();

  if (setup_.show_progress) setup_.console->ClearStatus();
  return counts_;
}

// Said with the lock held, which keeps the console to one thread at a time.
void EntryExtractor::Say(Task& task) {
  FileImage& image = *image_;
  if (setup_.show_progress) {
    // How far the work has come: the entry's end, in the archive.
    const std::size_t reached =
        task.entry.stored.empty()
            ? 0
            : static_cast<std::size_t>(task.entry.stored.data() + task.entry.stored.size() -
                                       image.Bytes().data());
    progress_.EntryDone(task.index, total_, reached, image.Bytes().size(), task.entry.name);
  }
  task.transcript.ReplayTo(*setup_.console);
  counts_ += task.counts;
  if (image.Changed()) {
    // What the workers still do cannot be kept: no commit succeeds now.
    counts_.archive_changed = true;
    reporter_.Report("changed while being read; stopped");
    Stop();
    return;
  }
  // Entries are said in archive order: what lies before this one's end is done.
  if (!task.entry.stored.empty()) {
    image.Release(static_cast<std::size_t>(task.entry.stored.data() + task.entry.stored.size() -
                                           image.Bytes().data()));
  }
}

// No more entries are read or taken; those not taken count as done, unsaid.
void EntryExtractor::Stop() {
  stopping_ = true;
  queue_.Clear();
  for (const std::unique_ptr<Task>& task : in_flight_) {
    if (!task->taken) task->taken = task->done = true;
  }
}

void EntryExtractor::ReportDirectory(DirectoryState state) {
  constexpr std::string_view kFallback = "; reading the local headers from the start";
  std::string_view why;
  switch (state) {
    case DirectoryState::kFound:
      return;
    case DirectoryState::kMissing:
      why = "no central directory";
      break;
    case DirectoryState::kDamaged:
      why = "central directory damaged";
      break;
  }
  counts_.read_without_directory = true;
  reporter_.Report(std::string(why) + std::string(kFallback));
}

}  // namespace zarvok
