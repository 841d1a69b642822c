#include "pool/entry_extractor.h"

#include <algorithm>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "names/entry_name.h"
#include "names/entry_name_encoding.h"
#include "names/name_pattern.h"
#include "pool/directory_cache.h"
#include "words/entry_listing.h"
#include "words/fault_words.h"
#include "zip/entry_source.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

// From this size on, writing the file outweighs the directory's lock: such
// an entry is taken alone, by any worker, whoever is in its directory.
constexpr std::size_t kLargeEntry = std::size_t{64} << 10;
// A worker takes the small entries of one directory up to so many, or so
// many stored bytes, at a time, and marks them all done in one lock round.
constexpr std::size_t kRunEntries = 64;
constexpr std::size_t kRunBytes = std::size_t{1} << 20;
// Entries read at a time with the lock let go, and their names' bytes at most.
constexpr std::size_t kReadBatch = 256;
constexpr std::size_t kReadBatchNameBytes = std::size_t{1} << 20;
// Every directory of a run stays open, up to so many, where the system lets
// that many files be open: one that is closed and asked for again has its
// path walked anew, and an archive that goes round many directories in turn
// would do that for nearly every entry.
constexpr std::size_t kMostDirectoryHandles = 4096;
// Beside them: the archive, the standard streams, and per worker a file
// being written and a directory that is held beyond the cache.
constexpr std::size_t kOtherFiles = 64;
// What may stand between two entries' data for a run to count as one piece
// of the archive: a local header and a descriptor, names of common length.
constexpr std::size_t kMostBetweenEntries = 4096;

// The archive's bytes from the run's first stored data to its last one's
// end, when the entries lie in that order with little between them; else
// none.
ByteSpan RunBytes(const std::vector<PoolEntry*>& run) {
  if (run.size() < 2) return {};
  const std::uint8_t* end = nullptr;
  for (const PoolEntry* held : run) {
    const ByteSpan stored = held->entry.stored;
    if (stored.data() == nullptr) return {};
    if (end != nullptr && (stored.data() < end ||
                           static_cast<std::size_t>(stored.data() - end) > kMostBetweenEntries)) {
      return {};
    }
    end = stored.data() + stored.size();
  }
  const std::uint8_t* begin = run.front()->entry.stored.data();
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

EntryExtractor::EntryExtractor(std::string_view archive_path, const ExtractionSetup& setup,
                               EntryWorkMaker make_work)
    : archive_path_(archive_path),
      setup_(setup),
      make_work_(std::move(make_work)),
      reporter_(*setup.console, archive_path),
      progress_(*setup.console) {}

EntryExtractor::~EntryExtractor() = default;

// Reads entries from the archive while the memory window has room for them.
// One thread at a time reads a batch with the lock let go, since the local
// headers and the names' work are much of a small entry's cost; the batch is
// then entered with the lock held, and what finds no room waits in read_.
void EntryExtractor::Admit() {
  EnterRead();
  if (reading_ || source_ended_ || stopping_ || !read_.empty() || !window_->WantsMore()) return;
  reading_ = true;
  std::vector<std::unique_ptr<PoolEntry>> batch(kReadBatch);
  for (std::unique_ptr<PoolEntry>& held : batch) {
    if (spare_.empty()) {
      held = std::make_unique<PoolEntry>();
    } else {
      held = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  std::size_t index = next_index_;
  mutex_.Unlock();
  PatternMatches matches;
  PatternMatches named_paths;
  std::size_t read = 0;
  bool ended = false;
  std::size_t name_bytes = 0;
  while (read < batch.size() && name_bytes < kReadBatchNameBytes) {
    PoolEntry& held = *batch[read];
    if (!source_->Next(&held.entry)) {
      ended = true;
      break;
    }
    held.index = index++;
    Prepare(held, &matches, &named_paths);
    name_bytes += held.name.size();
    ++read;
  }
  mutex_.Lock();
  reading_ = false;
  next_index_ = index;
  source_ended_ = source_ended_ || ended;
  counts_.patterns += matches;
  counts_.named_paths += named_paths;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (i < read) {
      read_.push_back(std::move(batch[i]));
    } else {
      spare_.push_back(std::move(batch[i]));
    }
  }
  EnterRead();
}

// What an entry's reading prepares, apart from the pool: names, patterns,
// the hashes its path is known by.
void EntryExtractor::Prepare(PoolEntry& held, PatternMatches* matches,
                             PatternMatches* named_paths) const {
  // Patterns, rules, output names and every line take the name in UTF-8.
  const bool decoded = DecodeEntryName(held.entry, &held.name);
  held.entry.name = held.name;
  if (setup_.entry_like_paths != nullptr) {
    for (std::size_t i = 0; i < setup_.entry_like_paths->size(); ++i) {
      if (MatchesPattern((*setup_.entry_like_paths)[i], held.entry.name)) named_paths->Count(i);
    }
  }
  // Patterns are matched here, in archive order; the archive's counts hold their matches.
  held.left_out = setup_.filter != nullptr && !setup_.filter->Takes(held.entry.name, matches);
  if (held.left_out) return;
  // Judged here, once: a name that may not be written never has an output
  // path, so no later entry waits for it.
  held.verdict =
      decoded ? CheckEntryName(held.entry.name, PlatformNameRules()) : NameVerdict::kNotUtf8;
  if (held.verdict != NameVerdict::kSafe) return;
  held.output_name = OutputName(held.entry.name);
  // One pass over the name gives its path's hashes, its folder's among them.
  held.path_hashes = PathConflicts::Hashes(held.output_name);
  held.directory = PathConflicts::Folder(held.path_hashes);
}

// Enters what was read, in archive order, while the window has room.
void EntryExtractor::EnterRead() {
  const std::size_t before = order_.size();
  while (!read_.empty() && !stopping_ && window_->HasRoom()) {
    std::unique_ptr<PoolEntry> held = std::move(read_.front());
    read_.pop_front();
    // The entry's name is a view of `name`: its bytes are held once.
    std::size_t held_bytes = held->name.size() + held->output_name.size();
    if (held->left_out) {
      held->taken = held->done = true;
    } else if (!held->path_hashes.empty()) {
      held->after = paths_.Add(held->index, held->path_hashes);
      if (held->after != 0) order_.At(held->after).waited_on = true;
      held_bytes += PathConflicts::HeldBytes(held->path_hashes);
    }
    if (!held->taken) {
      queue_.Add(held->index, held->directory, held->entry.stored.size() >= kLargeEntry);
    }
    held->share = window_->Enter(held->entry, held->entry.method == zip::kMethodStored, held_bytes);
    order_.Add(std::move(held));
  }
  if (order_.size() != before && idle_ != 0) changed_.NotifyAll();
}

// The next run of entries to work on, if one may start: an entry whose output
// path meets an earlier one's starts once that earlier one's lines are out.
void EntryExtractor::TakeRun(std::vector<PoolEntry*>* run) {
  // The queue calls these with the lock held, as this function is.
  OutputOrder* const order = &order_;
  const auto may_start = [order](std::size_t index) {
    const PoolEntry& held = order->At(index);
    return held.after == 0 || order->WrittenOut(held.after);
  };
  // A run holds the small entries of one directory that the pool holds, in
  // archive order, wherever they stand between other directories' entries:
  // a packer that writes by another key than the path must not make every
  // run one entry long. An entry that waits for an earlier one of its path
  // ends the run, so one path's entries still go in archive order. Files
  // made in archive order take only the entries that stand together.
  std::vector<std::size_t> indexes;
  std::size_t bytes = 0;
  const bool together = setup_.files_in_archive_order;
  const auto may_follow = [&](std::size_t index) {
    const std::size_t size = order->At(index).entry.stored.size();
    if ((together && index != indexes.back() + 1) || indexes.size() == kRunEntries ||
        bytes + size > kRunBytes || !may_start(index)) {
      return false;
    }
    bytes += size;
    return true;
  };
  queue_.TakeRun(may_start, may_follow, &indexes);
  // A short run goes on in other free directories, each a piece of its own:
  // an archive that goes round many directories in turn leaves only a few
  // entries of each in the pool, and a lock round for every few entries
  // would keep the workers waiting on each other.
  if (!together && !indexes.empty() &&
      order->At(indexes.front()).entry.stored.size() < kLargeEntry) {
    bytes += order->At(indexes.front()).entry.stored.size();
    while (indexes.size() < kRunEntries && bytes < kRunBytes) {
      const std::size_t before = indexes.size();
      queue_.TakeMore(may_start, may_follow, &indexes);
      if (indexes.size() == before) break;
      bytes += order->At(indexes[before]).entry.stored.size();
    }
  }
  for (const std::size_t index : indexes) {
    PoolEntry& held = order_.At(index);
    held.taken = true;
    run->push_back(&held);
  }
}

void EntryExtractor::WorkRun(EntryWork& worker, const std::vector<PoolEntry*>& run) {
  worker.Ahead(RunBytes(run));
  for (PoolEntry* held : run) {
    // Once the run stops, the rest are left undone, as those not taken are.
    if (stop_seen_.load(std::memory_order_relaxed)) return;
    worker.Visit(held->entry, held->verdict, held->output_name, &held->transcript, &held->counts);
  }
}

// Writes out, in archive order, every entry at the front that is done.
void EntryExtractor::WriteOutDone() {
  while (std::unique_ptr<PoolEntry> held = order_.TakeDoneFront()) {
    if (!held->path_hashes.empty()) paths_.Remove(held->index, held->path_hashes);
    window_->Leave(held->share);
    if (held->waited_on && idle_ != 0) changed_.NotifyAll();
    if (!stopping_) {
      WriteOut(*held);
    } else {
      // Work under way when the run stopped may have committed its file:
      // it is counted and its lines written all the same.
      held->transcript.ReplayTo(*setup_.console);
      counts_ += held->counts;
    }
    held->Clear();
    spare_.push_back(std::move(held));
  }
}

// Every thread, the first included, runs this: it writes out what is done,
// reads entries from the archive when few are left, and works on a run.
void EntryExtractor::WorkerLoop(EntryWork& worker) {
  std::vector<PoolEntry*> run;
  MutexLock lock(mutex_);
  for (;;) {
    WriteOutDone();
    if (!stopping_) Admit();
    if (order_.empty() && (stopping_ || (source_ended_ && read_.empty()))) {
      changed_.NotifyAll();
      return;
    }
    run.clear();
    if (!stopping_) TakeRun(&run);
    if (run.empty()) {
      // Entries that needed no work (left out by the patterns) go out now;
      // else another thread works on what this one would wait for.
      if (order_.FrontDone()) continue;
      ++idle_;
      changed_.Wait(mutex_);
      --idle_;
      continue;
    }
    lock.Unlock();
    WorkRun(worker, run);
    lock.Lock();
    // A run is pieces of one directory each, one after another.
    std::size_t freed = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (i == 0 || run[i]->directory != run[i - 1]->directory) {
        freed += queue_.Leave(run[i]->directory) ? 1 : 0;
      }
    }
    for (PoolEntry* held : run) held->done = true;
    // This thread writes them out next; others may take the directories.
    for (; freed != 0 && idle_ != 0; --freed) changed_.NotifyOne();
  }
}

ExtractionCounts EntryExtractor::Run(FileImage& image) {
  const ByteSpan archive = image.Bytes();
  // The central directory's pages go once read, as the entries' do once written out.
  EntrySource source(archive, [&image](std::uint64_t begin, std::uint64_t end) {
    image.ReleaseRange(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
  });
  image_ = &image;
  total_ = source.listed_count();
  const unsigned jobs = std::max(setup_.jobs, 1U);
  {
    MutexLock lock(mutex_);
    source_ = &source;
    window_.emplace(image, jobs, image.ReadsApart() && setup_.mode != ExtractionMode::kList);
    ReportDirectory(source.directory());
  }

  // Each directory is opened once for the archive, whichever workers use it.
  // Asked before the workers start, so that they find the room made.
  const std::size_t others = kOtherFiles + std::size_t{2} * jobs;
  const std::size_t room = setup_.room_for_open_files != nullptr
                               ? setup_.room_for_open_files(kMostDirectoryHandles + others)
                               : kMostDirectoryHandles + others;
  DirectoryCache directories(setup_.disk, setup_.output_root,
                             std::clamp(room > others ? room - others : 0,
                                        DirectoryCache::kDefaultCapacity, kMostDirectoryHandles));
  std::vector<std::unique_ptr<EntryWork>> workers;
  for (unsigned i = 0; i < jobs; ++i) workers.push_back(make_work_(image, &directories));
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < jobs; ++i) {
    // A thread the system cannot give (memory, limits) leaves the work to
    // those there are; the standard library reports it only by throwing.
    try {
      threads.emplace_back([this, worker = workers[i].get()] { WorkerLoop(*worker); });
    } catch (const std::system_error&) {
      break;
    }
  }
  WorkerLoop(*workers.front());
  for (std::thread& thread : threads) thread.join();

  MutexLock lock(mutex_);
  source_ = nullptr;
  if (setup_.show_progress) setup_.console->ClearStatus();
  return counts_;
}

// With the lock held, which keeps the console to one thread at a time.
void EntryExtractor::WriteOut(PoolEntry& held) {
  FileImage& image = *image_;
  if (setup_.show_progress) {
    // How far the work has come: the entry's end, in the archive.
    const std::size_t reached =
        held.entry.stored.empty()
            ? 0
            : static_cast<std::size_t>(held.entry.stored.data() + held.entry.stored.size() -
                                       image.Bytes().data());
    progress_.EntryDone(held.index, total_, reached, image.Bytes().size(), held.entry.name);
  }
  held.transcript.ReplayTo(*setup_.console);
  counts_ += held.counts;
  if (image.Changed()) {
    // What the workers still do cannot be kept: no commit succeeds now.
    counts_.archive_changed = true;
    ReportArchiveProblem("changed while being read; stopped");
    Stop();
    return;
  }
  window_->HandBackThrough(held.entry);
}

// No more entries are read or taken; those not taken count as done, with no lines.
void EntryExtractor::Stop() {
  stopping_ = true;
  stop_seen_.store(true, std::memory_order_relaxed);
  queue_.Clear();
  order_.ForEach([](PoolEntry& held) {
    if (!held.taken) held.taken = held.done = true;
  });
}

void EntryExtractor::ReportDirectory(DirectoryState state) {
  if (state == DirectoryState::kFound) return;
  counts_.read_without_directory = true;
  ReportArchiveProblem(DirectoryFallbackWords(state));
}

void EntryExtractor::ReportArchiveProblem(const std::string& what) {
  reporter_.Report(what);
  if (setup_.mode == ExtractionMode::kTest && setup_.json) {
    setup_.console->Listing(ArchiveProblemLine(archive_path_, what));
  }
}

}  // namespace zarvok
