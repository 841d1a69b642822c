/*
 * Tries the central directory first; for any state but kFound, what it read is left aside and a
 * walk of the local headers fills the list.
 */
#include "archive/archive_index.h"

#include "archive/local_entry_walk.h"

namespace zarvok {

ArchiveIndex IndexArchive(ByteSpan archive) {
  ArchiveIndex index;
  CentralDirectory directory = ReadCentralDirectory(archive);
  index.directory = directory.state;
  if (directory.state == DirectoryState::kFound) {
    index.entries = std::move(directory.entries);
    return index;
  }
  LocalEntryWalk walk(archive);
  ArchiveEntry entry;
  while (walk.Next(&entry)) index.entries.push_back(entry);
  return index;
}

}  // namespace zarvok
