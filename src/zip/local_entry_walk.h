// Walking a ZIP archive's local entries from offset 0, one header after another:
// the way in when the central directory is missing or damaged.
#pragma once

#include <cstddef>

#include "util/coding.h"
#include "zip/archive_entry.h"
#include "zip/data_descriptor.h"

namespace zarvok {

class LocalEntryWalk {
 public:
  explicit LocalEntryWalk(ByteSpan archive) : archive_(archive), descriptors_(archive) {}

  // Moves to the next entry; false once no local header follows. An entry
  // whose problem hides where the next header starts (cut off, descriptor not
  // found, ZIP64 sizes missing) is the walk's last; one whose data the
  // archive's end cuts is given with what there is of them (`cut_off`).
  // Sizes marked as ZIP64
  // are read from the header's ZIP64 block.
  bool Next(ArchiveEntry* entry);

 private:
  bool EndWith(ArchiveEntry* entry, EntryProblem problem);

  ByteSpan archive_;
  DataDescriptorFinder descriptors_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

}  // namespace zarvok
