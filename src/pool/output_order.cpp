/*
 * Owns each entry from Add until it is done and taken from the front.
 */
#include "pool/output_order.h"

#include <utility>

namespace zarvok {

void OutputOrder::Add(std::unique_ptr<PoolEntry> entry) { entries_.push_back(std::move(entry)); }

std::unique_ptr<PoolEntry> OutputOrder::TakeDoneFront() {
  if (!FrontDone()) return nullptr;
  std::unique_ptr<PoolEntry> entry = std::move(entries_.front());
  entries_.pop_front();
  // Once entry 1 leaves, At(2) must find slot 0.
  ++first_index_;
  return entry;
}

}  // namespace zarvok
