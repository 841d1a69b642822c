/*
 * Keeps one high-water mark; a range may start exactly at it.
 */
#include "zip/overlap_guard.h"

namespace zarvok {

bool OverlapGuard::Claim(std::uint64_t begin, std::uint64_t end) {
  if (begin < claimed_end_ || end > reserved_from_) return false;
  claimed_end_ = end;
  return true;
}

}  // namespace zarvok
