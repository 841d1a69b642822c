#include "zip/entry_source.h"

namespace zarvok {

EntrySource::EntrySource(ByteSpan archive) : archive_(archive), walk_(archive) {
  CentralDirectory directory = ReadCentralDirectory(archive);
  directory_ = directory.state;
  listed_ = std::move(directory.entries);
}

bool EntrySource::Next(ArchiveEntry* entry) {
  if (directory_ != DirectoryState::kFound) return walk_.Next(entry);
  if (next_listed_ == listed_.size()) return false;
  *entry = listed_[next_listed_++];
  LocateEntryData(archive_, entry);
  return true;
}

}  // namespace zarvok
