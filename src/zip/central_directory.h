// Reading an archive's entries from its central directory, which gives every
// local header's offset and the true sizes.
#pragma once

#include <vector>

#include "util/coding.h"
#include "zip/archive_entry.h"

namespace zarvok {

enum class DirectoryState {
  kFound,
  kMissing,  // no end record: a cut archive, or none written
  kDamaged,  // the end record and the entries do not agree
  kZip64,    // a ZIP64 end record, which is not read
};

struct CentralDirectory {
  DirectoryState state = DirectoryState::kMissing;
  // With kFound: every entry, in the order of their local headers, its data
  // not yet located (see LocateEntryData).
  std::vector<ArchiveEntry> entries;
};

// Reads the end record and the directory; touches no local header.
CentralDirectory ReadCentralDirectory(ByteSpan archive);

// Finds a listed entry's local header and data; marks the entry when they do
// not fit in the archive or do not agree with the directory.
void LocateEntryData(ByteSpan archive, ArchiveEntry* entry);

}  // namespace zarvok
