// One entry of an archive as extraction sees it, wherever it was found.
#pragma once

#include <cstddef>
#include <cstdint>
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

struct ArchiveEntry {
  std::string_view name;  // the stored bytes, unconverted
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
};

}  // namespace zarvok
