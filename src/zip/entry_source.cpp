#include "zip/entry_source.h"

namespace zarvok {
namespace {

constexpr std::uint8_t kZipSignature[] = {0x50, 0x4B};

}  // namespace

bool HasZipSignature(ByteSpan archive) {
  return archive.size() >= sizeof(kZipSignature) && archive[0] == kZipSignature[0] &&
         archive[1] == kZipSignature[1];
}

EntrySource::EntrySource(ByteSpan archive)
    : archive_(archive), walk_(archive), overlaps_(archive.size()) {
  CentralDirectory directory = ReadCentralDirectory(archive);
  directory_ = directory.state;
  listed_ = std::move(directory.entries);
  if (directory_ == DirectoryState::kFound) overlaps_ = OverlapGuard(directory.start);
}

bool EntrySource::Next(ArchiveEntry* entry) {
  if (directory_ != DirectoryState::kFound) return walk_.Next(entry);
  if (next_listed_ == listed_.size()) return false;
  *entry = listed_[next_listed_++];
  if (!LocateEntryData(archive_, entry)) return true;
  // The entries come in order of their local headers, as the guard needs.
  const auto data_end =
      static_cast<std::uint64_t>(entry->stored.data() - archive_.data()) + entry->stored.size();
  if (!overlaps_.Claim(entry->local_offset, data_end)) {
    entry->problem = EntryProblem::kOverlap;
    entry->stored = {};
  }
  return true;
}

}  // namespace zarvok
