#include "zip/central_directory.h"

#include <algorithm>
#include <optional>

#include "zip/zip_format.h"

namespace zarvok {
namespace {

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

bool IsZip64End(ByteSpan archive, std::size_t end_offset) {
  namespace end = zip::end_record;
  const std::uint8_t* record = archive.data() + end_offset;
  if (DecodeFixed16(record + end::kTotalEntries) == zip::kZip64Marker16 ||
      DecodeFixed32(record + end::kDirectorySize) == zip::kZip64Marker32 ||
      DecodeFixed32(record + end::kDirectoryOffset) == zip::kZip64Marker32) {
    return true;
  }
  return end_offset >= end::kZip64LocatorSize &&
         DecodeFixed32(archive.data() + end_offset - end::kZip64LocatorSize) ==
             zip::kZip64LocatorSignature;
}

}  // namespace

CentralDirectory ReadCentralDirectory(ByteSpan archive) {
  namespace end = zip::end_record;
  namespace central = zip::central;
  CentralDirectory directory;
  std::optional<std::size_t> end_offset = FindEndRecord(archive);
  if (!end_offset) return directory;
  if (IsZip64End(archive, *end_offset)) {
    directory.state = DirectoryState::kZip64;
    return directory;
  }
  directory.state = DirectoryState::kDamaged;
  const std::uint8_t* record = archive.data() + *end_offset;
  const std::uint16_t total = DecodeFixed16(record + end::kTotalEntries);
  const std::size_t start = DecodeFixed32(record + end::kDirectoryOffset);
  const std::size_t length = DecodeFixed32(record + end::kDirectorySize);
  if (!FitsWithin(start, length, *end_offset)) return directory;

  std::vector<ArchiveEntry> entries;
  entries.reserve(total);
  const std::size_t limit = start + length;
  std::size_t p = start;
  for (std::uint16_t i = 0; i < total; ++i) {
    if (!FitsWithin(p, central::kSize, limit) ||
        DecodeFixed32(archive.data() + p) != zip::kCentralHeaderSignature) {
      return directory;
    }
    const std::uint8_t* header = archive.data() + p;
    const std::uint16_t name_length = DecodeFixed16(header + central::kNameLength);
    const std::size_t record_size = central::kSize + name_length +
                                    DecodeFixed16(header + central::kExtraLength) +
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
    entry.uncompressed_size = DecodeFixed32(header + central::kUncompressedSize);
    entry.stored_size = DecodeFixed32(header + central::kCompressedSize);
    const std::uint32_t local_offset = DecodeFixed32(header + central::kLocalHeaderOffset);
    entry.local_offset = local_offset;
    if (entry.stored_size == zip::kZip64Marker32 ||
        entry.uncompressed_size == zip::kZip64Marker32 || local_offset == zip::kZip64Marker32) {
      entry.problem = EntryProblem::kZip64;
    }
    entries.push_back(entry);
    p += record_size;
  }
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.local_offset < b.local_offset; });
  directory.entries = std::move(entries);
  directory.state = DirectoryState::kFound;
  return directory;
}

void LocateEntryData(ByteSpan archive, ArchiveEntry* entry) {
  if (entry->problem != EntryProblem::kNone) return;
  const std::uint32_t stored_size = entry->stored_size;
  const std::size_t size = archive.size();
  const std::size_t offset = entry->local_offset;
  if (!FitsWithin(offset, zip::local::kSize, size) ||
      DecodeFixed32(archive.data() + offset) != zip::kLocalHeaderSignature) {
    entry->problem = EntryProblem::kBadLocalHeader;
    return;
  }
  const std::uint8_t* header = archive.data() + offset;
  const std::uint16_t name_length = DecodeFixed16(header + zip::local::kNameLength);
  const std::uint16_t extra_length = DecodeFixed16(header + zip::local::kExtraLength);
  const std::size_t name_start = offset + zip::local::kSize;
  const std::size_t data_start = name_start + name_length + extra_length;
  if (!FitsWithin(data_start, stored_size, size)) {
    entry->problem = EntryProblem::kTruncated;
    return;
  }
  const std::string_view local_name(reinterpret_cast<const char*>(archive.data() + name_start),
                                    name_length);
  if (local_name != entry->name || DecodeFixed16(header + zip::local::kMethod) != entry->method) {
    entry->problem = EntryProblem::kLocalHeaderMismatch;
    return;
  }
  entry->stored = archive.subspan(data_start, stored_size);
  if ((entry->flags & zip::kFlagEncrypted) != 0) entry->problem = EntryProblem::kEncrypted;
}

}  // namespace zarvok
