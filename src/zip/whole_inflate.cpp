#include "zip/whole_inflate.h"

#include "zip/zip_codec.h"

namespace zarvok {

std::optional<ByteSpan> InflateWhole(ByteSpan compressed, std::uint64_t declared_size,
                                     std::vector<std::uint8_t>* buffer) {
  if (declared_size > kWholeInflateLimit) return std::nullopt;
  const auto size = static_cast<std::size_t>(declared_size);
  // Grown, never shrunk: the next small entry needs no allocation.
  if (buffer->size() < size) buffer->resize(size);
  const std::span<std::uint8_t> out(buffer->data(), size);
  if (!Inflate(compressed, out)) return std::nullopt;
  return ByteSpan(out);
}

}  // namespace zarvok
