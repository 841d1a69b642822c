// Checking an entry's data against the CRC-32 that its header records, for
// entries whose bytes nothing else reads whole (those that are no sounds).
#pragma once

#include <cstdint>
#include <span>

#include "zip/archive_entry.h"
#include "zip/inflater.h"

namespace zarvok {

enum class CrcCheck {
  kMatches,
  kMismatch,     // the data are whole, their CRC-32 another
  kDamaged,      // deflate data that do not inflate to the declared size
  kUnsupported,  // neither stored nor deflated: nothing to check
};

struct EntryCrc {
  CrcCheck check = CrcCheck::kMatches;
  std::uint32_t computed = 0;  // with kMatches and kMismatch
};

// Reads every byte of the data of `entry` (located, with no problem):
// stored ones as they lie in the archive, deflated ones inflated by
// `inflater` into `buffer` a piece at a time, so that memory stays the same
// whatever the entry holds; and compares their CRC-32 with `entry.crc32`.
EntryCrc CheckEntryCrc(const ArchiveEntry& entry, Inflater* inflater,
                       std::span<std::uint8_t> buffer);

}  // namespace zarvok
