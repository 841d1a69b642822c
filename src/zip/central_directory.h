// Reading an archive's entries from its central directory, which gives every
// local header's offset and the true sizes.
#pragma once

#include <cstdint>
#include <vector>

#include "util/coding.h"
#include "zip/archive_entry.h"

namespace zarvok {

enum class DirectoryState {
  kFound,
  kMissing,  // no end record: a cut archive, or none written
  kDamaged,  // the end records and the entries do not agree
};

struct CentralDirectory {
  DirectoryState state = DirectoryState::kMissing;
  // With kFound: every entry, in the order of their local headers, its data
  // not yet located (see LocateEntryData).
  std::vector<ArchiveEntry> entries;
  // With kFound: where the directory starts; from there to the archive's end
  // lie only the directory and the end records.
  std::uint64_t start = 0;
};

// Reads the end records (ZIP64 ones too) and the directory, with the sizes
// and offsets of ZIP64 blocks; touches no local header.
CentralDirectory ReadCentralDirectory(ByteSpan archive);

// Finds a listed entry's local header and data; marks the entry when they do
// not fit in the archive or do not agree with the directory. True when its
// data were found (`stored` is set), encrypted or not.
bool LocateEntryData(ByteSpan archive, ArchiveEntry* entry);

}  // namespace zarvok
