// Every entry of an archive, once each, in archive order: from the central
// directory when it can be trusted, else from the local headers. No two
// entries given with their data share a byte.
#pragma once

#include <cstddef>
#include <vector>

#include "util/coding.h"
#include "zip/archive_entry.h"
#include "zip/central_directory.h"
#include "zip/local_entry_walk.h"
#include "zip/overlap_guard.h"

namespace zarvok {

class EntrySource {
 public:
  explicit EntrySource(ByteSpan archive);

  // kFound when the entries come from the central directory; otherwise why
  // they come from the local headers, walked from offset 0.
  DirectoryState directory() const { return directory_; }

  // How many entries the central directory lists; 0 when it is not used.
  std::size_t listed_count() const { return listed_.size(); }

  // The next entry, its data located only now so that the archive is read
  // front to back as the entries are used. One whose local header or data
  // reach into an earlier entry's (or into the directory) is kOverlap.
  bool Next(ArchiveEntry* entry);

 private:
  ByteSpan archive_;
  DirectoryState directory_;
  std::vector<ArchiveEntry> listed_;
  std::size_t next_listed_ = 0;
  LocalEntryWalk walk_;
  OverlapGuard overlaps_;
};

// True when the archive starts with "PK", the only test made before reading it.
bool HasZipSignature(ByteSpan archive);

}  // namespace zarvok
