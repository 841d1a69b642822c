// One entry of an archive as extraction sees it, wherever it was found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/coding.h"

namespace zarvok {

enum class EntryProblem {
  kNone,
  kTruncated,            // its header, name or data reach past the archive's end
  kBadLocalHeader,       // the directory points at no local header
  kLocalHeaderMismatch,  // the local header names another entry or method
  kDescriptorNotFound,   // sizes left to a data descriptor that is not there
  kZip64FieldMissing,    // a size or offset marked as ZIP64 that no ZIP64 block gives
  kOverlap,              // its bytes are an earlier entry's, or the central directory's
  kEncrypted,
};

// The fields in which an entry's local header and its central record differ.
namespace header_field {
inline constexpr std::uint8_t kName = 1U << 0;
inline constexpr std::uint8_t kMethod = 1U << 1;
inline constexpr std::uint8_t kSizes = 1U << 2;
// The local header's extra length puts its data past where what follows begins.
inline constexpr std::uint8_t kExtraLength = 1U << 3;
}  // namespace header_field

// A stored entry's compressed and uncompressed sizes as its header gave
// them, where they differ.
struct StoredSizes {
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
  bool confirmed = false;  // the CRC-32 is that of the bytes the entry is read as
};

struct ArchiveEntry {
  // The stored bytes, unconverted; or the UTF-8 name of a Unicode Path field
  // that matched them.
  std::string_view name;
  std::string_view stored_name;        // the header's bytes, whatever `name` is
  bool name_utf8 = false;              // flag bit 11, or the name is a Unicode Path field's
  bool named_by_unicode_path = false;  // `name` is a Unicode Path field's
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t stored_size = 0;
  ByteSpan stored;  // the bytes as stored (compressed for deflate), once located
  ByteSpan extra;   // the extra field of the header the entry was read from
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint64_t local_offset = 0;
  EntryProblem problem = EntryProblem::kNone;
  // header_field bits in which the two headers disagree; the entry was read
  // all the same, by the header that holds together better (the directory
  // when both do alike), and is damaged.
  std::uint8_t disagreement = 0;
  bool read_by_local_header = false;  // with a disagreement: which header it was read by
  // A stored entry whose two sizes differed, which is damage: it is read by
  // one of them, which both sizes above now give.
  std::optional<StoredSizes> sizes_differ;
  // With kTruncated, when the archive ends inside its data: `stored` holds
  // what there is of them.
  bool cut_off = false;
};

}  // namespace zarvok
