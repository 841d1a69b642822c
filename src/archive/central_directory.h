// Reading an archive's entries from its central directory, which gives every
// local header's offset and the true sizes.
#pragma once

#include <vector>

#include "archive/archive_entry.h"
#include "util/coding.h"

namespace zarvok {

enum class DirectoryState {
  kFound,
  kMissing,  // no end record: a cut archive, or none written
  kDamaged,  // the end record and the entries do not agree
  kZip64,    // a ZIP64 end record, which is not read
};

struct CentralDirectory {
  DirectoryState state = DirectoryState::kMissing;
  // With kFound: every entry, in the order of their local headers.
  std::vector<ArchiveEntry> entries;
};

CentralDirectory ReadCentralDirectory(ByteSpan archive);

}  // namespace zarvok
