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

}  // namespace zarvok
