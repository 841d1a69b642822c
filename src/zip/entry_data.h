// An entry's data as they were before compression.
#pragma once

#include <cstdint>
#include <vector>

#include "util/coding.h"
#include "zip/archive_entry.h"

namespace zarvok {

enum class EntryDataFault {
  kNone,
  kUnsupportedMethod,  // neither stored nor deflated
  kImpossibleSize,     // claims more than deflate can give from its bytes
  kDamaged,            // the deflate stream does not inflate to the claimed size
};

struct EntryData {
  ByteSpan bytes;  // valid while the archive and the buffer are
  EntryDataFault fault = EntryDataFault::kNone;
};

// Stored data as they lie in the archive; deflated data inflated into
// `buffer`, which is reused from entry to entry.
EntryData ReadEntryData(const ArchiveEntry& entry, std::vector<std::uint8_t>* buffer);

}  // namespace zarvok
