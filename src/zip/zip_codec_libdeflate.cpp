#include <libdeflate.h>

#include <memory>

#include "zip/zip_codec.h"

namespace zarvok {
namespace {

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
  }
};

// One per thread: a decompressor keeps state while it works.
libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

}  // namespace

std::uint32_t Crc32(ByteSpan data) { return Crc32(0, data); }

std::uint32_t Crc32(std::uint32_t previous, ByteSpan data) {
  return libdeflate_crc32(previous, data.data(), data.size());
}

bool Inflate(ByteSpan compressed, std::span<std::uint8_t> out) {
  libdeflate_decompressor* decompressor = ThreadDecompressor();
  if (decompressor == nullptr) return false;
  // Without a place for the actual size, success means the output is full.
  return libdeflate_deflate_decompress(decompressor, compressed.data(), compressed.size(),
                                       out.data(), out.size(), nullptr) == LIBDEFLATE_SUCCESS;
}

}  // namespace zarvok
