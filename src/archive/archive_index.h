// Every entry of an archive, once each, in archive order.
#pragma once

#include <vector>

#include "archive/archive_entry.h"
#include "archive/central_directory.h"
#include "util/coding.h"

namespace zarvok {

struct ArchiveIndex {
  // kFound when the entries come from the central directory; otherwise why
  // they come from the local headers, walked from offset 0.
  DirectoryState directory = DirectoryState::kMissing;
  std::vector<ArchiveEntry> entries;
};

ArchiveIndex IndexArchive(ByteSpan archive);

}  // namespace zarvok
