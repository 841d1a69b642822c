// Which entries a free worker takes next. Workers making small files in one
// directory mostly wait on each other for its lock, so a directory with a
// worker in it gives out only its large entries while another directory has
// work (a worker that would otherwise wait joins the least busy one); and a
// worker takes the small entries of a directory a run at a time (and, with
// TakeMore, those of other free directories while the run has room), so
// that the pool's lock is taken once per run, not once per entry.
// Not locked itself: the pool calls it with its lock held.
#pragma once

#include <cstddef>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zarvok {

class WorkQueue {
 public:
  // Entry `index` (rising from call to call) waits to be taken; `directory`
  // is a number naming where its file goes (two places that share a number
  // only share a worker less often).
  void Add(std::size_t index, std::size_t directory, bool large);

  // Takes the earliest entry whose directory no worker is in, else the
  // earliest large one, passing over those for which `may_start(index)` is
  // false; and then, when the entry taken is small, the next small entries
  // of its directory, in archive order, while `may_follow(index)` holds for
  // each: all of them, the first included, are appended to `run`. The
  // directory counts one more worker for the whole run. When neither kind
  // may start, the run comes from the directory with the fewest workers
  // that has entries waiting, so that no worker waits while there is work.
  template <typename MayStart, typename MayFollow>
  void TakeRun(MayStart may_start, MayFollow may_follow, std::vector<std::size_t>* run);

  // Takes more for a run that has room left: the earliest small entry of a
  // directory that no worker is in, and the entries after it, as TakeRun
  // takes them; nothing when there is none. The directory counts one more
  // worker, as for a run of its own.
  template <typename MayStart, typename MayFollow>
  void TakeMore(MayStart may_start, MayFollow may_follow, std::vector<std::size_t>* run);

  // A worker leaves the directory of an entry (or a run) that it took. True
  // when that leaves the directory free with entries waiting in it.
  bool Leave(std::size_t directory);

  // Nothing waits any more.
  void Clear();

 private:
  struct Directory {
    std::set<std::size_t> waiting;  // entry indexes
    unsigned workers = 0;
  };

  std::size_t TakeEntry(std::size_t index, std::size_t directory);
  // The earliest entry of a free directory that may start, and the entries
  // that follow it there; a large one alone, or, without `large_alone`,
  // passed over. False when nothing was taken.
  template <typename MayStart, typename MayFollow>
  bool TakeFromFree(MayStart may_start, MayFollow may_follow, bool large_alone,
                    std::vector<std::size_t>* run);
  // Takes the entry after `index` in `directory` (which has a worker in it)
  // when it is small and `may_follow` holds; 0 when not.
  template <typename MayFollow>
  std::size_t TakeFollowing(std::size_t directory, MayFollow may_follow);

  // Only those with an entry waiting or a worker in them.
  std::unordered_map<std::size_t, Directory> directories_;
  // Directories with no worker and an entry waiting: (earliest entry, directory).
  std::set<std::pair<std::size_t, std::size_t>> free_;
  // Large entries waiting: (entry, directory).
  std::set<std::pair<std::size_t, std::size_t>> large_;
};

template <typename MayStart, typename MayFollow>
void WorkQueue::TakeRun(MayStart may_start, MayFollow may_follow, std::vector<std::size_t>* run) {
  // Entries that may not start yet (a name stored twice) are rare: the scans
  // below pass over a few at most. A free directory gives its earliest entry
  // or nothing: small files of one directory go in archive order.
  if (TakeFromFree(may_start, may_follow, /*large_alone=*/true, run)) return;
  for (const auto& [index, directory] : large_) {
    if (may_start(index)) {
      run->push_back(TakeEntry(index, directory));
      return;
    }
  }
  // Every directory with work has a worker in it: rather than wait, this
  // worker joins the one with the fewest, and takes the entries after those
  // being worked on there.
  const Directory* fewest = nullptr;
  std::size_t place = 0;
  for (const auto& [directory, candidate] : directories_) {
    if (candidate.workers == 0 || candidate.waiting.empty() ||
        !may_start(*candidate.waiting.begin())) {
      continue;
    }
    if (fewest == nullptr || candidate.workers < fewest->workers ||
        (candidate.workers == fewest->workers &&
         *candidate.waiting.begin() < *fewest->waiting.begin())) {
      fewest = &candidate;
      place = directory;
    }
  }
  if (fewest == nullptr) return;
  run->push_back(TakeEntry(*fewest->waiting.begin(), place));
  while (const std::size_t next = TakeFollowing(place, may_follow)) run->push_back(next);
}

template <typename MayStart, typename MayFollow>
void WorkQueue::TakeMore(MayStart may_start, MayFollow may_follow, std::vector<std::size_t>* run) {
  TakeFromFree(may_start, may_follow, /*large_alone=*/false, run);
}

template <typename MayStart, typename MayFollow>
bool WorkQueue::TakeFromFree(MayStart may_start, MayFollow may_follow, bool large_alone,
                             std::vector<std::size_t>* run) {
  for (const auto& [first, directory] : free_) {
    if (!may_start(first)) continue;
    const bool large = large_.count({first, directory}) != 0;
    if (large && !large_alone) continue;
    const std::size_t place = directory;
    run->push_back(TakeEntry(first, place));
    if (large) return true;
    while (const std::size_t next = TakeFollowing(place, may_follow)) run->push_back(next);
    return true;
  }
  return false;
}

template <typename MayFollow>
std::size_t WorkQueue::TakeFollowing(std::size_t directory, MayFollow may_follow) {
  Directory& place = directories_.at(directory);
  if (place.waiting.empty()) return 0;
  const std::size_t next = *place.waiting.begin();
  if (large_.count({next, directory}) != 0 || !may_follow(next)) return 0;
  place.waiting.erase(place.waiting.begin());
  return next;
}

}  // namespace zarvok
