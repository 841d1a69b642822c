/*
 * Keeps one rule through each change: a directory is in free_ exactly when it has no worker and
 * something waiting, under its earliest entry.
 */
#include "extract/work_queue.h"

namespace zarvok {

void WorkQueue::Add(std::size_t index, std::size_t directory, bool large) {
  if (directory >= directories_.size()) directories_.resize(directory + 1);
  Directory& place = directories_[directory];
  if (place.workers == 0 && place.waiting.empty()) free_.emplace(index, directory);
  place.waiting.insert(index);
  if (large) large_.emplace(index, directory);
}

std::size_t WorkQueue::TakeEntry(std::size_t index, std::size_t directory) {
  Directory& place = directories_[directory];
  // Must come before the erase from waiting, whose first element is part of the key.
  if (place.workers == 0) free_.erase({*place.waiting.begin(), directory});
  place.waiting.erase(index);
  large_.erase({index, directory});
  ++place.workers;
  return index;
}

void WorkQueue::Leave(std::size_t directory) {
  Directory& place = directories_[directory];
  if (--place.workers == 0 && !place.waiting.empty()) {
    free_.emplace(*place.waiting.begin(), directory);
  }
}

// Worker counts stay, because workers still inside will call Leave.
void WorkQueue::Clear() {
  for (Directory& place : directories_) place.waiting.clear();
  free_.clear();
  large_.clear();
}

}  // namespace zarvok
