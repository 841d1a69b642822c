/*
 * Steps through the local headers from the archive's front and fills one entry per call. Next
 * reads the header at position_, settles the name, then the sizes, and moves position_ on only
 * when the entry's data fit in the archive. Sizes start as the header's fields, are widened from
 * its ZIP64 block, and give way to a data descriptor's when one is found. Once the walk has ended
 * it stays ended.
 */
#include "zip/local_entry_walk.h"

#include <optional>

#include "zip/data_descriptor.h"
#include "zip/unicode_path.h"
#include "zip/zip64_extra.h"
#include "zip/zip_format.h"

namespace zarvok {

// Returns true because the entry, with its problem, still goes to the caller; it is the following
// Next that sees ended_ and returns false.
bool LocalEntryWalk::EndWith(ArchiveEntry* entry, EntryProblem problem) {
  entry->problem = problem;
  entry->stored = {};
  ended_ = true;
  return true;
}

bool LocalEntryWalk::Next(ArchiveEntry* entry) {
  const std::size_t size = archive_.size();
  if (ended_ || !FitsWithin(position_, 4, size) ||
      DecodeFixed32(archive_.data() + position_) != zip::kLocalHeaderSignature) {
    ended_ = true;
    return false;
  }
  *entry = ArchiveEntry{};
  entry->local_offset = position_;
  // The signature needs 4 bytes but the fixed header 30: a signature with only 10 bytes after it
  // gives a truncated entry that has its offset and no header fields.
  if (!FitsWithin(position_, zip::local::kSize, size)) {
    return EndWith(entry, EntryProblem::kTruncated);
  }

  const std::uint8_t* header = archive_.data() + position_;
  entry->flags = DecodeFixed16(header + zip::local::kFlags);
  entry->method = DecodeFixed16(header + zip::local::kMethod);
  entry->dos_time = DecodeFixed16(header + zip::local::kDosTime);
  entry->dos_date = DecodeFixed16(header + zip::local::kDosDate);
  entry->crc32 = DecodeFixed32(header + zip::local::kCrc32);
  const std::uint32_t uncompressed_size = DecodeFixed32(header + zip::local::kUncompressedSize);
  const std::uint32_t compressed_size = DecodeFixed32(header + zip::local::kCompressedSize);
  const std::uint16_t name_length = DecodeFixed16(header + zip::local::kNameLength);
  const std::uint16_t extra_length = DecodeFixed16(header + zip::local::kExtraLength);

  // For a header at 0 with a 5-byte name and 4 extra bytes, the name starts at 30, the extra field
  // at 35 and the data at 39.
  const std::size_t name_start = position_ + zip::local::kSize;
  if (!FitsWithin(name_start, name_length, size)) {
    return EndWith(entry, EntryProblem::kTruncated);
  }
  const std::string_view name(reinterpret_cast<const char*>(archive_.data() + name_start),
                              name_length);
  // Set before the extra field is checked, so that an entry cut off there still has its name;
  // SetEntryName settles these fields again below.
  entry->name = entry->stored_name = name;
  entry->name_utf8 = (entry->flags & zip::kFlagUtf8Name) != 0;
  const std::size_t extra_start = name_start + name_length;
  if (!FitsWithin(extra_start, extra_length, size)) {
    return EndWith(entry, EntryProblem::kTruncated);
  }
  const std::size_t data_start = extra_start + extra_length;
  entry->extra = archive_.subspan(extra_start, extra_length);
  SetEntryName(name, entry->flags, entry->extra, entry);
  // The block gives its values in this order, so they are asked for in it.
  Zip64Extra zip64(archive_.subspan(extra_start, extra_length));
  const std::optional<std::uint64_t> wide_uncompressed_size = zip64.Widen(uncompressed_size);
  const std::optional<std::uint64_t> wide_compressed_size = zip64.Widen(compressed_size);
  if (!wide_uncompressed_size || !wide_compressed_size) {
    return EndWith(entry, EntryProblem::kZip64FieldMissing);
  }
  entry->uncompressed_size = *wide_uncompressed_size;
  std::uint64_t stored_size = *wide_compressed_size;

  // Provisional: a descriptor replaces it, and position_ takes it only after the data have passed
  // the range check.
  std::uint64_t next_position = data_start + stored_size;
  if ((entry->flags & zip::kFlagDataDescriptor) != 0) {
    // A writer that gave the header a ZIP64 block gives the descriptor 8-byte sizes.
    const DescriptorWidth width = zip64.present() ? DescriptorWidth::k64 : DescriptorWidth::k32;
    std::optional<DataDescriptor> descriptor = descriptors_.Find(data_start, width);
    if (descriptor) {
      entry->crc32 = descriptor->crc32;
      stored_size = descriptor->compressed_size;
      entry->uncompressed_size = descriptor->uncompressed_size;
      next_position = descriptor->next_position;
    } else if (stored_size == 0) {
      // A zero size says nothing of where the data end; a nonzero one is kept and used without a
      // descriptor.
      return EndWith(entry, EntryProblem::kDescriptorNotFound);
    }
  }
  entry->stored_size = stored_size;
  if (!FitsWithin(data_start, stored_size, size)) {
    // What there is of the data, for a reader that can use part of them.
    EndWith(entry, EntryProblem::kTruncated);
    // EndWith empties `stored`, so the remaining bytes must be set after it.
    entry->stored = archive_.subspan(data_start);
    entry->cut_off = true;
    return true;
  }
  entry->stored = archive_.subspan(data_start, stored_size);
  // Not an end of the walk: the sizes still lead to the next header.
  if ((entry->flags & zip::kFlagEncrypted) != 0) entry->problem = EntryProblem::kEncrypted;
  position_ = next_position;
  return true;
}

}  // namespace zarvok
