/*
 * Steps through local headers, finding each next one from the lengths in the one before, so a
 * single unusable length ends the walk. Next fills the caller's entry only on success; otherwise
 * it records why it stopped, and later calls return false at once. Names and data are views, so
 * the archive's bytes must outlive the entries.
 */
#include "archive/local_entry_walk.h"

#include "wave/sound_entry_header.h"

namespace zarvok {
namespace {

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::size_t kFlagsOffset = 6;
constexpr std::size_t kMethodOffset = 8;
constexpr std::size_t kCompressedSizeOffset = 18;
constexpr std::size_t kNameLengthOffset = 26;
constexpr std::size_t kExtraLengthOffset = 28;

constexpr std::uint16_t kFlagEncrypted = 1U << 0;
constexpr std::uint16_t kFlagDataDescriptor = 1U << 3;

constexpr std::uint8_t kZipSignature[] = {0x50, 0x4B};

}  // namespace

bool LocalEntry::IsEncrypted() const { return (flags & kFlagEncrypted) != 0; }

// The marker is sought in the stored bytes themselves, which are the sound's own only if neither
// compressed nor encrypted.
bool LocalEntry::IsSoundEntry() const {
  return method == kMethodStored && !IsEncrypted() &&
         StartsWithSoundMarker(data);
}

bool HasZipSignature(ByteSpan archive) {
  return archive.size() >= sizeof(kZipSignature) &&
         archive[0] == kZipSignature[0] && archive[1] == kZipSignature[1];
}

bool LocalEntryWalk::Next(LocalEntry* entry) {
  if (ended_) return false;
  // Returns false so that each exit can record its reason and leave in one statement.
  auto finish = [this](WalkEnd why, std::string_view name) {
    ended_ = true;
    end_ = why;
    end_name_ = name;
    return false;
  };

  const std::size_t size = archive_.size();
  if (!FitsWithin(position_, kLocalHeaderSize, size) ||
      DecodeFixed32(archive_.data() + position_) != kLocalHeaderSignature) {
    // Fewer bytes than a header but a signature's start: a cut archive.
    bool cut = FitsWithin(position_, 4, size) &&
               DecodeFixed32(archive_.data() + position_) ==
                   kLocalHeaderSignature;
    // Ten remaining bytes that begin with the signature give kTruncated; three remaining bytes
    // give kNoMoreEntries.
    return finish(cut ? WalkEnd::kTruncated : WalkEnd::kNoMoreEntries, {});
  }

  const std::uint8_t* header = archive_.data() + position_;
  const std::uint16_t flags = DecodeFixed16(header + kFlagsOffset);
  const std::uint16_t method = DecodeFixed16(header + kMethodOffset);
  const std::uint32_t stored_size = DecodeFixed32(header + kCompressedSizeOffset);
  const std::uint16_t name_length = DecodeFixed16(header + kNameLengthOffset);
  const std::uint16_t extra_length = DecodeFixed16(header + kExtraLengthOffset);

  const std::size_t name_start = position_ + kLocalHeaderSize;
  if (!FitsWithin(name_start, name_length, size)) {
    return finish(WalkEnd::kTruncated, {});
  }
  const std::string_view name(
      reinterpret_cast<const char*>(archive_.data() + name_start), name_length);

  // The size field cannot be relied on here, so the next header's place is unknown.
  if ((flags & kFlagDataDescriptor) != 0) {
    return finish(WalkEnd::kDataDescriptor, name);
  }
  const std::size_t data_start = name_start + name_length + extra_length;
  if (!FitsWithin(data_start, stored_size, size)) {
    return finish(WalkEnd::kTruncated, name);
  }

  entry->offset = position_;
  entry->flags = flags;
  entry->method = method;
  entry->name = name;
  entry->data = archive_.subspan(data_start, stored_size);
  // Moves only after every check, so a failed call leaves position() at the header that ended the
  // walk. A header at 0 with a 5-byte name, no extra field and 100 data bytes leads to 30 + 5 +
  // 100 = 135.
  position_ = data_start + stored_size;
  return true;
}

}  // namespace zarvok
