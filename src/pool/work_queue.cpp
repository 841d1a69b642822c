/*
 * Keeps three views of the waiting entries in step: each directory's set, the free directories
 * keyed by earliest entry, and the large entries. A change to a directory's worker count or
 * earliest entry must keep its key in free_ right.
 */
#include "pool/work_queue.h"

#include <iterator>

namespace zarvok {

void WorkQueue::Add(std::size_t index, std::size_t directory, bool large) {
  Directory& place = directories_[directory];
  // Indexes rise, so a later entry never changes the earliest one and the key in free_ stays
  // valid.
  if (place.workers == 0 && place.waiting.empty()) free_.emplace(index, directory);
  place.waiting.insert(index);
  if (large) large_.emplace(index, directory);
}

std::size_t WorkQueue::TakeEntry(std::size_t index, std::size_t directory) {
  Directory& place = directories_.at(directory);
  // The key is rebuilt from the earliest waiting entry, so this comes before that set changes.
  if (place.workers == 0) free_.erase({*place.waiting.begin(), directory});
  place.waiting.erase(index);
  large_.erase({index, directory});
  ++place.workers;
  return index;
}

bool WorkQueue::Leave(std::size_t directory) {
  const auto place = directories_.find(directory);
  if (--place->second.workers != 0) return false;
  if (place->second.waiting.empty()) {
    directories_.erase(place);  // memory follows the entries held, not the archive
    return false;
  }
  free_.emplace(*place->second.waiting.begin(), directory);
  return true;
}

void WorkQueue::Clear() {
  for (auto place = directories_.begin(); place != directories_.end();) {
    place->second.waiting.clear();
    // A directory with workers stays, because Leave looks it up without checking that it is there.
    place = place->second.workers == 0 ? directories_.erase(place) : std::next(place);
  }
  free_.clear();
  large_.clear();
}

}  // namespace zarvok
