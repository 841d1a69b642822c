// Every entry of an archive, once each, in archive order: from the central
// directory when it can be trusted, else from the local headers. No two
// entries given with their data share a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/coding.h"
#include "zip/archive_entry.h"
#include "zip/central_directory.h"
#include "zip/local_entry_walk.h"
#include "zip/overlap_guard.h"

namespace zarvok {

class EntrySource {
 public:
  // `release` (when given) is told of the directory's bytes once read.
  explicit EntrySource(ByteSpan archive, DirectoryRelease release = {});

  // kFound when the entries come from the central directory; otherwise why
  // they come from the local headers, walked from offset 0.
  DirectoryState directory() const { return directory_.state; }

  // How many entries the central directory lists; 0 when it is not used.
  std::size_t listed_count() const { return directory_.count; }

  // The next entry, its data located only now so that the archive is read
  // front to back as the entries are used. One whose local header or data
  // reach into an earlier entry's (or into the directory) is kOverlap.
  bool Next(ArchiveEntry* entry);

  // The bytes the source holds for the directory's records: none when they
  // come in the order of their local headers (writers put them so), else 16
  // per record, an index to read them in that order.
  std::size_t held_bytes() const { return placed_.capacity() * sizeof(Placed); }

 private:
  // A record's local header offset, and where the record lies.
  using Placed = std::pair<std::uint64_t, std::uint64_t>;

  // The next listed entry, unlocated; false after the last.
  bool NextListed(ArchiveEntry* entry);

  ByteSpan archive_;
  DirectoryRelease release_;
  std::uint64_t released_to_ = 0;  // in local order: the directory's bytes told of
  CentralDirectory directory_;
  std::uint64_t next_record_ = 0;  // in local order: where the next record lies
  std::uint64_t listed_ = 0;       // records read so far
  std::vector<Placed> placed_;     // out of local order: every record, sorted
  ArchiveEntry ahead_;             // the next listed entry, read ahead for its offset
  bool has_ahead_ = false;
  DataDescriptorFinder descriptors_;  // for entries whose descriptor is misplaced
  LocalEntryWalk walk_;
  OverlapGuard overlaps_;
};

// True when the archive starts with "PK", the only test made before reading it.
bool HasZipSignature(ByteSpan archive);

// The bytes HasZipSignature looks for.
ByteSpan ZipSignature();

}  // namespace zarvok
