// The entries the pool holds, in archive order: workers finish them in any
// order, and their lines are written out from the front only, so the run
// gives every line in the order of the archive whatever the number of jobs.
// Not locked itself: the pool calls it with its lock held.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "pool/pool_entry.h"

namespace zarvok {

class OutputOrder {
 public:
  // Appends the entry read next; its index is one more than the last one's.
  void Add(std::unique_ptr<PoolEntry> entry);

  // The held entry `index`; it must not have been written out yet.
  PoolEntry& At(std::size_t index) { return *entries_[index - first_index_]; }

  // True once the lines of entry `index` (and so of every earlier one) are out.
  bool WrittenOut(std::size_t index) const { return index < first_index_; }

  // Removes the front entry and hands it over when it is done, else null.
  std::unique_ptr<PoolEntry> TakeDoneFront();

  bool FrontDone() const { return !entries_.empty() && entries_.front()->done; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  // Every held entry, front first.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (const std::unique_ptr<PoolEntry>& entry : entries_) visit(*entry);
  }

 private:
  std::deque<std::unique_ptr<PoolEntry>> entries_;
  std::size_t first_index_ = 1;  // of entries_.front(), or the next to come
};

}  // namespace zarvok
