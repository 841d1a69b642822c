// Whether an entry's data can be read at all: a method we read, and a size
// claim that deflate can meet.
#pragma once

#include "zip/archive_entry.h"

namespace zarvok {

enum class EntryDataFault {
  kNone,
  kUnsupportedMethod,  // neither stored nor deflated
  kImpossibleSize,     // claims more than deflate can give from its bytes
  kDamaged,            // the deflate stream does not inflate to the claimed size
};

// kNone for stored entries and for deflated ones whose claim can be true;
// kDamaged is found only while inflating.
EntryDataFault CheckEntryData(const ArchiveEntry& entry);

// For a located stored entry whose compressed and uncompressed sizes differ:
// reads it by the size whose bytes its CRC-32 confirms (the shorter one
// first), else by the compressed size, which placed its data; a size is
// taken only when its bytes fit in the `room` bytes from the data's start
// that may be the entry's. Sets `sizes_differ`. Anything else is left alone.
void SettleStoredSizes(ArchiveEntry* entry, std::uint64_t room);

}  // namespace zarvok
