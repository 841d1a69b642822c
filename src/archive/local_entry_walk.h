// Walking a ZIP archive's local entries from offset 0, one header after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/coding.h"

namespace zarvok {

inline constexpr std::uint16_t kMethodStored = 0;

// One local entry: its header fields, name and stored data.
struct LocalEntry {
  std::size_t offset = 0;  // of the local header in the archive
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::string_view name;  // the stored bytes, unconverted
  ByteSpan data;          // the stored (compressed-size) bytes

  bool IsEncrypted() const;
  // Stored, unencrypted and beginning with the sound marker.
  bool IsSoundEntry() const;
};

enum class WalkEnd {
  kNoMoreEntries,   // the next position holds no local header signature
  kTruncated,       // a header, name or data reach past the archive's end
  kDataDescriptor,  // the sizes were left to a data descriptor
};

class LocalEntryWalk {
 public:
  explicit LocalEntryWalk(ByteSpan archive) : archive_(archive) {}

  // Moves to the next entry; false when the walk has ended (see end()).
  bool Next(LocalEntry* entry);

  WalkEnd end() const { return end_; }
  // Offset of the header that the next call reads, or that ended the walk.
  std::size_t position() const { return position_; }
  // Name of the entry that ended the walk, when one did.
  std::string_view end_name() const { return end_name_; }

 private:
  ByteSpan archive_;
  std::size_t position_ = 0;
  WalkEnd end_ = WalkEnd::kNoMoreEntries;
  std::string_view end_name_;
  bool ended_ = false;
};

// True when the archive starts with "PK", the only test made before the walk.
bool HasZipSignature(ByteSpan archive);

}  // namespace zarvok
