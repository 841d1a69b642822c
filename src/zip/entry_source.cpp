#include "zip/entry_source.h"

#include <algorithm>
#include <utility>

#include "zip/entry_data.h"

namespace zarvok {
namespace {

constexpr std::uint8_t kZipSignature[] = {0x50, 0x4B};

}  // namespace

ByteSpan ZipSignature() { return kZipSignature; }

bool HasZipSignature(ByteSpan archive) {
  return archive.size() >= sizeof(kZipSignature) && archive[0] == kZipSignature[0] &&
         archive[1] == kZipSignature[1];
}

namespace {

// Out of local order the records are read all over the directory: all of it
// is released again after so many.
constexpr std::uint64_t kRecordsBetweenReleases = 65536;

}  // namespace

EntrySource::EntrySource(ByteSpan archive, DirectoryRelease release)
    : archive_(archive),
      release_(std::move(release)),
      directory_(FindCentralDirectory(archive, release_)),
      descriptors_(archive),
      walk_(archive),
      overlaps_(archive.size()) {
  if (directory_.state != DirectoryState::kFound) {
    directory_.count = 0;
    return;
  }
  overlaps_ = OverlapGuard(directory_.start);
  next_record_ = released_to_ = directory_.start;
  if (!directory_.in_local_order) {
    // Rare: records out of the order of their local headers, sorted by them;
    // the records themselves are read again as they come.
    placed_.reserve(directory_.count);
    std::uint64_t p = directory_.start;
    for (std::uint64_t i = 0; i < directory_.count; ++i) {
      ArchiveEntry entry;
      const std::uint64_t next = ReadCentralRecord(archive_, p, &entry);
      placed_.emplace_back(entry.local_offset, p);
      p = next;
    }
    std::stable_sort(placed_.begin(), placed_.end(),
                     [](const Placed& a, const Placed& b) { return a.first < b.first; });
  }
  has_ahead_ = NextListed(&ahead_);
}

bool EntrySource::NextListed(ArchiveEntry* entry) {
  if (listed_ == directory_.count) return false;
  if (directory_.in_local_order) {
    const std::uint64_t record = next_record_;
    next_record_ = ReadCentralRecord(archive_, record, entry);
    // Entries given earlier may look at their records again: the pages come back.
    if (release_ && record - released_to_ >= kDirectoryReleaseStep) {
      release_(released_to_, record);
      released_to_ = record;
    }
  } else {
    ReadCentralRecord(archive_, placed_[listed_].second, entry);
    if (release_ && listed_ % kRecordsBetweenReleases == kRecordsBetweenReleases - 1) {
      release_(directory_.start, directory_.end);
    }
  }
  ++listed_;
  return true;
}

bool EntrySource::Next(ArchiveEntry* entry) {
  if (directory_.state != DirectoryState::kFound) {
    if (!walk_.Next(entry)) return false;
    // The next local header was found behind the compressed size: no more room.
    if (entry->problem == EntryProblem::kNone) SettleStoredSizes(entry, entry->stored.size());
    return true;
  }
  if (!has_ahead_) return false;
  *entry = ahead_;
  has_ahead_ = NextListed(&ahead_);
  // Where the data must end: the next local header, when there is a later
  // one (a record listed twice is caught below), or the directory.
  const std::uint64_t next_header = has_ahead_ && ahead_.local_offset > entry->local_offset
                                        ? ahead_.local_offset
                                        : directory_.start;
  if (!LocateEntryData(archive_, entry, next_header, &descriptors_)) return true;
  const auto data_start = static_cast<std::uint64_t>(entry->stored.data() - archive_.data());
  if (entry->problem == EntryProblem::kNone) {
    const std::uint64_t end = std::min<std::uint64_t>(next_header, archive_.size());
    SettleStoredSizes(entry, end > data_start ? end - data_start : 0);
  }
  // The entries come in order of their local headers, as the guard needs.
  const std::uint64_t data_end = data_start + entry->stored.size();
  if (!overlaps_.Claim(entry->local_offset, data_end)) {
    entry->problem = EntryProblem::kOverlap;
    entry->stored = {};
  }
  return true;
}

}  // namespace zarvok
