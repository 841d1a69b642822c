// Which entry a free worker takes next. Workers making small files in one
// directory mostly wait on each other for its lock, so a directory with a
// worker in it gives out only its large entries until that worker leaves.
#pragma once

#include <cstddef>
#include <set>
#include <unordered_map>
#include <utility>

namespace zarvok {

class WorkQueue {
 public:
  // Entry `index` (rising from call to call) waits to be taken; `directory`
  // is a number naming where its file goes (two places that share a number
  // only share a worker less often).
  void Add(std::size_t index, std::size_t directory, bool large);

  // Takes the earliest entry whose directory no worker is in, else the
  // earliest large one, passing over those for which `may_start(index)` is
  // false; its directory then counts one more worker. 0 when none is left.
  template <typename MayStart>
  std::size_t Take(MayStart may_start);

  // A worker leaves the directory of an entry that it took.
  void Leave(std::size_t directory);

  // Nothing waits any more.
  void Clear();

 private:
  struct Directory {
    std::set<std::size_t> waiting;  // entry indexes
    unsigned workers = 0;
  };

  std::size_t TakeEntry(std::size_t index, std::size_t directory);

  // Only those with an entry waiting or a worker in them.
  std::unordered_map<std::size_t, Directory> directories_;
  // Directories with no worker and an entry waiting: (earliest entry, directory).
  std::set<std::pair<std::size_t, std::size_t>> free_;
  // Large entries waiting: (entry, directory).
  std::set<std::pair<std::size_t, std::size_t>> large_;
};

template <typename MayStart>
std::size_t WorkQueue::Take(MayStart may_start) {
  // Entries that may not start yet (a name stored twice) are rare: the scans
  // below pass over a few at most.
  // A free directory gives its earliest entry or nothing: small files of one
  // directory go in archive order.
  for (const auto& [first, directory] : free_) {
    if (may_start(first)) return TakeEntry(first, directory);
  }
  for (const auto& [index, directory] : large_) {
    if (may_start(index)) return TakeEntry(index, directory);
  }
  return 0;
}

}  // namespace zarvok
