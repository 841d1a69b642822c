/*
 * Finds a UTF-8 name in a header's extra field and picks between it and the header's own bytes.
 * SetEntryName first fills the entry from the header, then overrides that if UnicodePathName
 * returns a name.
 */
#include "zip/unicode_path.h"

#include "zip/zip_codec.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

// Version, CRC-32 of the header name, then the UTF-8 name.
constexpr std::size_t kVersionSize = 1;
constexpr std::size_t kNameCrcSize = 4;
constexpr std::uint8_t kVersion = 1;

}  // namespace

std::optional<std::string_view> UnicodePathName(ByteSpan extra, std::string_view name) {
  namespace block = zip::extra_block;
  while (extra.size() >= block::kHeaderSize) {
    const std::uint16_t id = DecodeFixed16(extra.data() + block::kId);
    const std::size_t length = DecodeFixed16(extra.data() + block::kDataLength);
    extra = extra.subspan(block::kHeaderSize);
    // A length past the end leaves no way to find a following block, so the search stops.
    if (length > extra.size()) return std::nullopt;
    const ByteSpan body = extra.first(length);
    extra = extra.subspan(length);
    if (id != block::kUnicodePathId) continue;
    // The first block with this id decides: if it is unusable, later ones are not tried. The size
    // test comes first because the version and CRC-32 reads need 5 bytes.
    if (body.size() < kVersionSize + kNameCrcSize || body[0] != kVersion) return std::nullopt;
    const ByteSpan header_name(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    if (DecodeFixed32(body.data() + kVersionSize) != Crc32(header_name)) return std::nullopt;
    const ByteSpan utf8 = body.subspan(kVersionSize + kNameCrcSize);
    // The view points into the extra field's bytes, which must outlive it.
    return std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  }
  return std::nullopt;
}

void SetEntryName(std::string_view stored, std::uint16_t flags, ByteSpan extra,
                  ArchiveEntry* entry) {
  entry->stored_name = stored;
  entry->name = stored;
  entry->name_utf8 = (flags & zip::kFlagUtf8Name) != 0;
  entry->named_by_unicode_path = false;
  if (std::optional<std::string_view> unicode = UnicodePathName(extra, stored)) {
    entry->name = *unicode;
    entry->name_utf8 = true;
    entry->named_by_unicode_path = true;
  }
}

}  // namespace zarvok
