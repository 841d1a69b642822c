#include "zip/central_directory.h"

#include <algorithm>
#include <optional>
#include <string>

#include "zip/code_page_437.h"
#include "zip/unicode_path.h"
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
  // The count is the classic record's 16 bits, which writers that add no
  // ZIP64 records let wrap past 65,535 entries.
  bool count_may_wrap = false;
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
// ZIP64 end record says for that record to be believed: readers that take
// either record then see one directory.
bool Agrees(std::uint64_t classic, std::uint64_t marker, std::uint64_t zip64) {
  return classic == marker || classic == zip64;
}

// The ZIP64 end record that the locator at `locator_offset` points at, when
// both are what a one-disk writer leaves: the locator names disk 0 of 1, the
// record ends at the locator, its directory on disk 0 ends before it, and
// the classic record agrees. Else nullopt: the bytes are another record's
// name, extra field or comment, which may hold the signatures too.
std::optional<DirectoryPlace> ReadZip64EndRecord(ByteSpan archive, std::size_t locator_offset,
                                                 const DirectoryPlace& classic) {
  namespace locator = zip::zip64_locator;
  namespace end64 = zip::zip64_end_record;
  const std::uint8_t* found = archive.data() + locator_offset;
  const std::uint64_t offset = DecodeFixed64(found + locator::kEndRecordOffset);
  if (DecodeFixed32(found) != zip::kZip64LocatorSignature ||
      DecodeFixed32(found + locator::kEndRecordDisk) != 0 ||
      DecodeFixed32(found + locator::kDiskCount) != 1 ||
      !FitsWithin(offset, end64::kSize, locator_offset)) {
    return std::nullopt;
  }
  const std::uint8_t* record = archive.data() + offset;
  const DirectoryPlace zip64{
      DecodeFixed64(record + end64::kTotalEntries), DecodeFixed64(record + end64::kDirectoryOffset),
      DecodeFixed64(record + end64::kDirectorySize),
      static_cast<std::size_t>(offset)};  // inside the archive: checked above
  const bool holds_together = DecodeFixed32(record) == zip::kZip64EndRecordSignature &&
                              DecodeFixed64(record + end64::kRecordSize) ==
                                  locator_offset - offset - end64::kUncountedSize &&
                              DecodeFixed32(record + end64::kThisDisk) == 0 &&
                              DecodeFixed32(record + end64::kDirectoryDisk) == 0 &&
                              DecodeFixed64(record + end64::kEntriesOnThisDisk) == zip64.total &&
                              FitsWithin(zip64.start, zip64.length, offset) &&
                              Agrees(classic.total, zip::kZip64Marker16, zip64.total) &&
                              Agrees(classic.start, zip::kZip64Marker32, zip64.start) &&
                              Agrees(classic.length, zip::kZip64Marker32, zip64.length);
  if (!holds_together) return std::nullopt;
  return zip64;
}

// The directory's place from the ZIP64 end record when a locator stands just
// before the end record and both hold together, else from the end record
// alone, where a field holding a marker value is that value (65,535 entries
// are 65,535 entries).
DirectoryPlace ReadEndRecords(ByteSpan archive, std::size_t end_offset) {
  namespace end = zip::end_record;
  const std::uint8_t* record = archive.data() + end_offset;
  const DirectoryPlace classic{DecodeFixed16(record + end::kTotalEntries),
                               DecodeFixed32(record + end::kDirectoryOffset),
                               DecodeFixed32(record + end::kDirectorySize), end_offset, true};
  if (end_offset < zip::zip64_locator::kSize) return classic;
  return ReadZip64EndRecord(archive, end_offset - zip::zip64_locator::kSize, classic)
      .value_or(classic);
}

// The size of the record at `p`, which lies in the directory ending at
// `limit` with its signature; 0 when it is not there whole.
std::size_t RecordSize(ByteSpan archive, std::size_t p, std::size_t limit) {
  namespace central = zip::central;
  if (!FitsWithin(p, central::kSize, limit) ||
      DecodeFixed32(archive.data() + p) != zip::kCentralHeaderSignature) {
    return 0;
  }
  const std::uint8_t* header = archive.data() + p;
  const std::size_t size = central::kSize + DecodeFixed16(header + central::kNameLength) +
                           DecodeFixed16(header + central::kExtraLength) +
                           DecodeFixed16(header + central::kCommentLength);
  return FitsWithin(p, size, limit) ? size : 0;
}

// A data descriptor with its signature and 8-byte sizes.
constexpr std::uint64_t kLongestDescriptor =
    zip::descriptor::kSignatureSize + zip::descriptor64::kSizeWithoutSignature;

// How well a data descriptor at `p` that gives `stored_size` as the
// compressed size, in 4 or 8 bytes, with or without its signature, ends the
// data before `next`: 0 when there is none; 1 when it does not end at `next`;
// 2 when it does, without its signature; 3 with it. (Data read 4 bytes late
// end inside a descriptor with its signature, at what looks like one without.)
int DescriptorFit(ByteSpan archive, std::uint64_t p, std::uint64_t stored_size,
                  std::uint64_t next) {
  const std::size_t size = archive.size();
  std::uint64_t starts[2] = {p, p};
  if (FitsWithin(p, zip::descriptor::kSignatureSize, size) &&
      DecodeFixed32(archive.data() + p) == zip::kDataDescriptorSignature) {
    starts[1] = p + zip::descriptor::kSignatureSize;
  }
  int best = 0;
  for (const std::uint64_t fields : starts) {
    const int ending_at_next = fields == p ? 2 : 3;
    if (FitsWithin(fields, zip::descriptor::kSizeWithoutSignature, size) &&
        DecodeFixed32(archive.data() + fields + zip::descriptor::kCompressedSize) == stored_size) {
      best = std::max(best,
                      fields + zip::descriptor::kSizeWithoutSignature == next ? ending_at_next : 1);
    }
    if (FitsWithin(fields, zip::descriptor64::kSizeWithoutSignature, size) &&
        DecodeFixed64(archive.data() + fields + zip::descriptor64::kCompressedSize) ==
            stored_size) {
      best = std::max(
          best, fields + zip::descriptor64::kSizeWithoutSignature == next ? ending_at_next : 1);
    }
  }
  return best;
}

// Whether a data descriptor stands at `p`, with or without its signature,
// that gives `stored_size` as the compressed size, in 4 or 8 bytes.
bool DescriptorAt(ByteSpan archive, std::uint64_t p, std::uint64_t stored_size) {
  return DescriptorFit(archive, p, stored_size, p) != 0;
}

// The name as text: UTF-8 as it stands, else read as code page 437.
std::string NameText(const ArchiveEntry& entry) {
  if (entry.name_utf8) return std::string(entry.name);
  std::string text;
  AppendCodePage437(entry.name, &text);
  return text;
}

// Whether two headers name one entry, each name read by its own header's
// rules. The same bytes are one name unless each header's own Unicode Path
// field spells it another way; one field alone explains them.
bool OneName(const ArchiveEntry& a, const ArchiveEntry& b) {
  if (a.stored_name == b.stored_name) {
    return !a.named_by_unicode_path || !b.named_by_unicode_path || a.name == b.name;
  }
  if (a.name_utf8 == b.name_utf8) return a.name == b.name;
  return NameText(a) == NameText(b);
}

}  // namespace

CentralDirectory FindCentralDirectory(ByteSpan archive, const DirectoryRelease& release) {
  CentralDirectory directory;
  std::optional<std::size_t> end_offset = FindEndRecord(archive);
  if (!end_offset) return directory;
  directory.state = DirectoryState::kDamaged;
  const DirectoryPlace place = ReadEndRecords(archive, *end_offset);
  // Each record takes at least its fixed part: a larger count is damage.
  if (!FitsWithin(place.start, place.length, place.limit) ||
      place.total > place.length / zip::central::kSize) {
    return directory;
  }
  const std::size_t limit = place.start + place.length;
  std::size_t p = place.start;
  std::uint64_t count = 0;
  std::uint64_t last_local_offset = 0;
  std::size_t released = p;
  // A count that may have wrapped reads on past it, to the directory's end.
  while (count < place.total || place.count_may_wrap) {
    const std::size_t size = RecordSize(archive, p, limit);
    if (size == 0) break;
    ArchiveEntry entry;
    ReadCentralRecord(archive, p, &entry);
    if (entry.local_offset < last_local_offset) directory.in_local_order = false;
    last_local_offset = entry.local_offset;
    ++count;
    p += size;
    if (release && p - released >= kDirectoryReleaseStep) {
      release(released, p);
      released = p;
    }
  }
  if (release) release(released, p);
  if (count < place.total) return directory;
  if (count > place.total) {
    // Past the count, the records must fill the stated size exactly and
    // number the count modulo 2^16: a wrapped count, not a wrong one.
    constexpr std::uint64_t kCountRange = std::uint64_t{1} << 16;
    if (p != limit || (count - place.total) % kCountRange != 0) return directory;
  } else if (RecordSize(archive, p, limit) != 0) {
    // A record beyond those counted: the count is wrong, and so may be much
    // else; the local headers tell more.
    return directory;
  }
  directory.start = place.start;
  directory.end = p;
  directory.count = count;
  directory.state = DirectoryState::kFound;
  return directory;
}

std::uint64_t ReadCentralRecord(ByteSpan archive, std::uint64_t offset, ArchiveEntry* entry) {
  namespace central = zip::central;
  const std::uint8_t* header = archive.data() + offset;
  const std::uint16_t name_length = DecodeFixed16(header + central::kNameLength);
  const std::uint16_t extra_length = DecodeFixed16(header + central::kExtraLength);
  *entry = ArchiveEntry{};
  entry->flags = DecodeFixed16(header + central::kFlags);
  entry->method = DecodeFixed16(header + central::kMethod);
  entry->dos_time = DecodeFixed16(header + central::kDosTime);
  entry->dos_date = DecodeFixed16(header + central::kDosDate);
  entry->extra = ByteSpan(header + central::kSize + name_length, extra_length);
  entry->crc32 = DecodeFixed32(header + central::kCrc32);
  SetEntryName(
      std::string_view(reinterpret_cast<const char*>(header + central::kSize), name_length),
      entry->flags, entry->extra, entry);
  // The block gives its values in this order, so they are asked for in it.
  Zip64Extra zip64(entry->extra);
  const std::uint32_t uncompressed_size = DecodeFixed32(header + central::kUncompressedSize);
  const std::uint32_t stored_size = DecodeFixed32(header + central::kCompressedSize);
  const std::uint32_t local_offset = DecodeFixed32(header + central::kLocalHeaderOffset);
  const std::optional<std::uint64_t> wide_uncompressed_size = zip64.Widen(uncompressed_size);
  const std::optional<std::uint64_t> wide_stored_size = zip64.Widen(stored_size);
  const std::optional<std::uint64_t> wide_local_offset = zip64.Widen(local_offset);
  entry->uncompressed_size = wide_uncompressed_size.value_or(uncompressed_size);
  entry->stored_size = wide_stored_size.value_or(stored_size);
  entry->local_offset = wide_local_offset.value_or(local_offset);
  if (!wide_uncompressed_size || !wide_stored_size || !wide_local_offset) {
    entry->problem = EntryProblem::kZip64FieldMissing;
  }
  return offset + central::kSize + name_length + extra_length +
         DecodeFixed16(header + central::kCommentLength);
}

bool LocateEntryData(ByteSpan archive, ArchiveEntry* entry, std::uint64_t next_header,
                     DataDescriptorFinder* descriptors) {
  namespace local = zip::local;
  if (entry->problem != EntryProblem::kNone) return false;
  const std::size_t size = archive.size();
  if (!FitsWithin(entry->local_offset, local::kSize, size) ||
      DecodeFixed32(archive.data() + entry->local_offset) != zip::kLocalHeaderSignature) {
    entry->problem = EntryProblem::kBadLocalHeader;
    return false;
  }
  const std::size_t offset = entry->local_offset;
  const std::uint8_t* header = archive.data() + offset;
  const std::uint16_t name_length = DecodeFixed16(header + local::kNameLength);
  const std::uint16_t extra_length = DecodeFixed16(header + local::kExtraLength);
  const std::size_t name_start = offset + local::kSize;
  const std::size_t data_start = name_start + name_length + extra_length;
  if (!FitsWithin(name_start, std::size_t{name_length} + extra_length, size)) {
    entry->problem = EntryProblem::kTruncated;
    return false;
  }

  // The entry as its local header alone gives it.
  ArchiveEntry by_local = *entry;
  by_local.flags = DecodeFixed16(header + local::kFlags);
  by_local.method = DecodeFixed16(header + local::kMethod);
  by_local.dos_time = DecodeFixed16(header + local::kDosTime);
  by_local.dos_date = DecodeFixed16(header + local::kDosDate);
  by_local.crc32 = DecodeFixed32(header + local::kCrc32);
  by_local.extra = archive.subspan(name_start + name_length, extra_length);
  SetEntryName(
      std::string_view(reinterpret_cast<const char*>(archive.data() + name_start), name_length),
      by_local.flags, by_local.extra, &by_local);
  Zip64Extra zip64(by_local.extra);
  const std::optional<std::uint64_t> wide_uncompressed_size =
      zip64.Widen(DecodeFixed32(header + local::kUncompressedSize));
  const std::optional<std::uint64_t> wide_stored_size =
      zip64.Widen(DecodeFixed32(header + local::kCompressedSize));
  // Sizes left to a data descriptor are not the local header's to give.
  const bool descriptor = (by_local.flags & zip::kFlagDataDescriptor) != 0;
  bool local_sizes = !descriptor && wide_uncompressed_size && wide_stored_size;
  if (local_sizes) {
    by_local.uncompressed_size = *wide_uncompressed_size;
    by_local.stored_size = *wide_stored_size;
  }
  // Nor are they compared; but the descriptor must stand where the
  // directory's sizes end the data, unless the header gives them after all.
  bool descriptor_misplaced = false;
  if (descriptor && !(wide_stored_size == entry->stored_size &&
                      wide_uncompressed_size == entry->uncompressed_size)) {
    descriptor_misplaced =
        !DescriptorAt(archive, data_start + entry->stored_size, entry->stored_size);
  }
  if (descriptor_misplaced && descriptors != nullptr) {
    const DescriptorWidth width = zip64.present() ? DescriptorWidth::k64 : DescriptorWidth::k32;
    if (std::optional<DataDescriptor> found = descriptors->Find(data_start, width)) {
      by_local.crc32 = found->crc32;
      by_local.stored_size = found->compressed_size;
      by_local.uncompressed_size = found->uncompressed_size;
      local_sizes = true;
    }
  }

  std::uint8_t disagreement = 0;
  if (!OneName(by_local, *entry)) disagreement |= header_field::kName;
  if (by_local.method != entry->method) disagreement |= header_field::kMethod;
  if (descriptor_misplaced ||
      (local_sizes && (by_local.stored_size != entry->stored_size ||
                       by_local.uncompressed_size != entry->uncompressed_size))) {
    disagreement |= header_field::kSizes;
  }

  // How well a reading of the data from `from` holds together: not at all
  // when they do not fit before what follows them or are stored with two
  // sizes; best when they (or their descriptor) end where what follows
  // begins, then when a descriptor stands behind them; then when they do not
  // claim deflate data as long as what they inflate to, which deflate never
  // gives.
  const std::size_t end = std::min<std::uint64_t>(next_header, size);
  const auto holds_together = [&](const ArchiveEntry& e, std::size_t from) {
    if (!FitsWithin(from, e.stored_size, end) ||
        (e.method == zip::kMethodStored && e.stored_size != e.uncompressed_size)) {
      return 0;
    }
    const std::uint64_t data_end = from + e.stored_size;
    int meets_next = 0;
    if (data_end == next_header) {
      meets_next = 3;
    } else if (next_header - data_end <= kLongestDescriptor) {
      meets_next = DescriptorFit(archive, data_end, e.stored_size, next_header);
    }
    const bool plausible = e.method != zip::kMethodDeflate || e.stored_size != e.uncompressed_size;
    return 1 + 2 * meets_next + (plausible ? 1 : 0);
  };
  // Where the data begin by the central record's name and extra lengths: the
  // reading that holds together when the local header's extra length says
  // more than its extra field holds.
  const std::size_t central_data_start =
      name_start + entry->stored_name.size() + entry->extra.size();
  const int by_central_lengths =
      central_data_start != data_start ? holds_together(*entry, central_data_start) : 0;
  std::size_t start = data_start;
  if (disagreement == 0) {
    if (by_central_lengths > holds_together(*entry, data_start)) {
      start = central_data_start;
      entry->disagreement = header_field::kExtraLength;
    } else if (by_local.name_utf8 && !entry->name_utf8 && by_local.name != by_local.stored_name) {
      // A Unicode Path field in the local header alone still names the entry.
      entry->name = by_local.name;
      entry->name_utf8 = true;
    }
    if (!FitsWithin(start, entry->stored_size, size)) {
      entry->problem = EntryProblem::kTruncated;
      return false;
    }
  } else {
    // The header to believe is the one whose data hold together better; the
    // directory when both do alike.
    const int by_directory = holds_together(*entry, data_start);
    const int by_local_header = local_sizes ? holds_together(by_local, data_start) : 0;
    if (by_local_header > by_directory && by_local_header >= by_central_lengths) {
      *entry = by_local;
      entry->read_by_local_header = true;
    } else if (by_central_lengths > by_directory) {
      start = central_data_start;
      disagreement |= header_field::kExtraLength;
    } else if (by_directory == 0) {
      entry->problem = EntryProblem::kLocalHeaderMismatch;
      return false;
    }
    entry->disagreement = disagreement;
  }
  entry->stored = archive.subspan(start, entry->stored_size);
  if ((entry->flags & zip::kFlagEncrypted) != 0) entry->problem = EntryProblem::kEncrypted;
  return true;
}

}  // namespace zarvok
