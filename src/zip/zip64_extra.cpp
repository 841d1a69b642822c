/*
 * Finds the first ZIP64 block, then deals out its 8-byte values one by one as Widen meets marked
 * fields.
 */
#include "zip/zip64_extra.h"

#include "zip/zip_format.h"

namespace zarvok {

Zip64Extra::Zip64Extra(ByteSpan extra) {
  namespace block = zip::extra_block;
  while (extra.size() >= block::kHeaderSize) {
    const std::uint16_t id = DecodeFixed16(extra.data() + block::kId);
    const std::size_t length = DecodeFixed16(extra.data() + block::kDataLength);
    extra = extra.subspan(block::kHeaderSize);
    if (length > extra.size()) return;
    if (id == block::kZip64Id) {
      values_ = extra.first(length);
      present_ = true;
      return;
    }
    extra = extra.subspan(length);
  }
}

std::optional<std::uint64_t> Zip64Extra::Widen(std::uint32_t field) {
  if (field != zip::kZip64Marker32) return field;
  if (values_.size() < zip::extra_block::kZip64ValueSize) return std::nullopt;
  // Only marked fields use up a value: if the uncompressed size is 100 and the compressed size is
  // marked, the block's first 8 bytes are the compressed size.
  const std::uint64_t value = DecodeFixed64(values_.data());
  values_ = values_.subspan(zip::extra_block::kZip64ValueSize);
  return value;
}

}  // namespace zarvok
