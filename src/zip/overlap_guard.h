// Refuses entries whose bytes are already another's: the defence against a
// directory that points at one local entry many times over, or at entries
// lying inside another entry's data, to multiply what comes out.
#pragma once

#include <cstdint>

namespace zarvok {

class OverlapGuard {
 public:
  // Bytes from `reserved_from` on (the central directory and the end records)
  // belong to no entry.
  explicit OverlapGuard(std::uint64_t reserved_from) : reserved_from_(reserved_from) {}

  // Claims the bytes [begin, end) for one entry and returns true, or returns
  // false and claims nothing when some of them were claimed before or are
  // reserved. Ranges must come in order of `begin`.
  bool Claim(std::uint64_t begin, std::uint64_t end);

 private:
  std::uint64_t reserved_from_;
  std::uint64_t claimed_end_ = 0;  // in order of `begin`, every claim ends by here
};

}  // namespace zarvok
