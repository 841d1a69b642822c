#include "zip/central_directory.h"

#include <algorithm>
#include <optional>

#include "zip/zip64_extra.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

// Where the end records say that the directory lies.
struct DirectoryPlace {
  std::uint64_t total = 0;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::size_t limit = 0;  // the first end record, before which the directory ends
};

// Offset of the last end record whose comment fits inside the archive.
std::optional<std::size_t> FindEndRecord(ByteSpan archive) {
  namespace end = zip::end_record;
  if (archive.size() < end::kSize) return std::nullopt;
  const std::size_t last = archive.size() - end::kSize;
  const std::size_t first = last > end::kMaxCommentLength ? last - end::kMaxCommentLength : 0;
  for (std::size_t p = last + 1; p-- > first;) {
    const std::uint8_t* record = archive.data() + p;
    if (DecodeFixed32(record) == zip::kEndRecordSignature &&
        p + end::kSize + DecodeFixed16(record + end::kCommentLength) <= archive.size()) {
      return p;
    }
  }
  return std::nullopt;
}

// A field of the classic end record that holds no marker must say what the
// ZIP64 end record says; two readers could otherwise see two directories.
bool Agrees(std::uint64_t classic, std::uint64_t marker, std::uint64_t zip64) {
  return classic == marker || classic == zip64;
}

// The ZIP64 end record that the locator points at; nullopt when it points at
// none, or at one that does not end before the locator.
std::optional<DirectoryPlace> ReadZip64EndRecord(ByteSpan archive, std::size_t locator_offset) {
  namespace end64 = zip::zip64_end_record;
  const std::uint64_t offset =
      DecodeFixed64(archive.data() + locator_offset + zip::zip64_locator::kEndRecordOffset);
  if (!FitsWithin(offset, end64::kSize, locator_offset) ||
      DecodeFixed32(archive.data() + offset) != zip::kZip64EndRecordSignature) {
    return std::nullopt;
  }
  const std::uint8_t* record = archive.data() + offset;
  return DirectoryPlace{DecodeFixed64(record + end64::kTotalEntries),
                        DecodeFixed64(record + end64::kDirectoryOffset),
                        DecodeFixed64(record + end64::kDirectorySize), offset};
}

// The directory's place from the end record, or from the ZIP64 end record
// when a locator stands just before it. Without a locator, a field holding a
// marker value is that value (65,535 entries are 65,535 entries).
std::optional<DirectoryPlace> ReadEndRecords(ByteSpan archive, std::size_t end_offset) {
  namespace end = zip::end_record;
  const std::uint8_t* record = archive.data() + end_offset;
  const DirectoryPlace classic{DecodeFixed16(record + end::kTotalEntries),
                               DecodeFixed32(record + end::kDirectoryOffset),
                               DecodeFixed32(record + end::kDirectorySize), end_offset};
  if (end_offset < zip::zip64_locator::kSize ||
      DecodeFixed32(record - zip::zip64_locator::kSize) != zip::kZip64LocatorSignature) {
    return classic;
  }
  std::optional<DirectoryPlace> zip64 =
      ReadZip64EndRecord(archive, end_offset - zip::zip64_locator::kSize);
  if (!zip64 || !Agrees(classic.total, zip::kZip64Marker16, zip64->total) ||
      !Agrees(classic.start, zip::kZip64Marker32, zip64->start) ||
      !Agrees(classic.length, zip::kZip64Marker32, zip64->length)) {
    return std::nullopt;
  }
  return zip64;
}

}  // namespace

CentralDirectory ReadCentralDirectory(ByteSpan archive) {
  namespace central = zip::central;
  CentralDirectory directory;
  std::optional<std::size_t> end_offset = FindEndRecord(archive);
  if (!end_offset) return directory;
  directory.state = DirectoryState::kDamaged;
  const std::optional<DirectoryPlace> place = ReadEndRecords(archive, *end_offset);
  // Each record takes at least its fixed part: a larger count is damage, and
  // believing it would allocate without bound.
  if (!place || !FitsWithin(place->start, place->length, place->limit) ||
      place->total > place->length / central::kSize) {
    return directory;
  }

  std::vector<ArchiveEntry> entries;
  entries.reserve(place->total);
  const std::size_t limit = place->start + place->length;
  std::size_t p = place->start;
  for (std::uint64_t i = 0; i < place->total; ++i) {
    if (!FitsWithin(p, central::kSize, limit) ||
        DecodeFixed32(archive.data() + p) != zip::kCentralHeaderSignature) {
      return directory;
    }
    const std::uint8_t* header = archive.data() + p;
    const std::uint16_t name_length = DecodeFixed16(header + central::kNameLength);
    const std::uint16_t extra_length = DecodeFixed16(header + central::kExtraLength);
    const std::size_t record_size = central::kSize + name_length + extra_length +
                                    DecodeFixed16(header + central::kCommentLength);
    if (!FitsWithin(p, record_size, limit)) return directory;

    ArchiveEntry entry;
    entry.name =
        std::string_view(reinterpret_cast<const char*>(header + central::kSize), name_length);
    entry.flags = DecodeFixed16(header + central::kFlags);
    entry.method = DecodeFixed16(header + central::kMethod);
    entry.dos_time = DecodeFixed16(header + central::kDosTime);
    entry.dos_date = DecodeFixed16(header + central::kDosDate);
    entry.extra = ByteSpan(header + central::kSize + name_length,
                           DecodeFixed16(header + central::kExtraLength));
    entry.crc32 = DecodeFixed32(header + central::kCrc32);
    // The block gives its values in this order, so they are asked for in it.
    Zip64Extra zip64(ByteSpan(header + central::kSize + name_length, extra_length));
    const std::uint32_t uncompressed_size = DecodeFixed32(header + central::kUncompressedSize);
    const std::uint32_t stored_size = DecodeFixed32(header + central::kCompressedSize);
    const std::uint32_t local_offset = DecodeFixed32(header + central::kLocalHeaderOffset);
    const std::optional<std::uint64_t> wide_uncompressed_size = zip64.Widen(uncompressed_size);
    const std::optional<std::uint64_t> wide_stored_size = zip64.Widen(stored_size);
    const std::optional<std::uint64_t> wide_local_offset = zip64.Widen(local_offset);
    entry.uncompressed_size = wide_uncompressed_size.value_or(uncompressed_size);
    entry.stored_size = wide_stored_size.value_or(stored_size);
    entry.local_offset = wide_local_offset.value_or(local_offset);
    if (!wide_uncompressed_size || !wide_stored_size || !wide_local_offset) {
      entry.problem = EntryProblem::kZip64FieldMissing;
    }
    entries.push_back(entry);
    p += record_size;
  }
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.local_offset < b.local_offset; });
  directory.entries = std::move(entries);
  directory.start = place->start;
  directory.state = DirectoryState::kFound;
  return directory;
}

bool LocateEntryData(ByteSpan archive, ArchiveEntry* entry) {
  if (entry->problem != EntryProblem::kNone) return false;
  const std::size_t size = archive.size();
  if (!FitsWithin(entry->local_offset, zip::local::kSize, size) ||
      DecodeFixed32(archive.data() + entry->local_offset) != zip::kLocalHeaderSignature) {
    entry->problem = EntryProblem::kBadLocalHeader;
    return false;
  }
  const std::size_t offset = entry->local_offset;
  const std::uint8_t* header = archive.data() + offset;
  const std::uint16_t name_length = DecodeFixed16(header + zip::local::kNameLength);
  const std::uint16_t extra_length = DecodeFixed16(header + zip::local::kExtraLength);
  const std::size_t name_start = offset + zip::local::kSize;
  const std::size_t data_start = name_start + name_length + extra_length;
  if (!FitsWithin(data_start, entry->stored_size, size)) {
    entry->problem = EntryProblem::kTruncated;
    return false;
  }
  const std::string_view local_name(reinterpret_cast<const char*>(archive.data() + name_start),
                                    name_length);
  if (local_name != entry->name || DecodeFixed16(header + zip::local::kMethod) != entry->method) {
    entry->problem = EntryProblem::kLocalHeaderMismatch;
    return false;
  }
  entry->stored = archive.subspan(data_start, entry->stored_size);
  if ((entry->flags & zip::kFlagEncrypted) != 0) entry->problem = EntryProblem::kEncrypted;
  return true;
}

}  // namespace zarvok
