#include "zip/data_descriptor.h"

#include <cstring>

#include "zip/zip_format.h"

namespace zarvok {
namespace {

struct Layout {
  std::size_t size;  // without the signature
  std::size_t crc32;
  std::size_t compressed_size;
  std::size_t uncompressed_size;
};

constexpr Layout kLayout32{zip::descriptor::kSizeWithoutSignature, zip::descriptor::kCrc32,
                           zip::descriptor::kCompressedSize, zip::descriptor::kUncompressedSize};
constexpr Layout kLayout64{zip::descriptor64::kSizeWithoutSignature, zip::descriptor64::kCrc32,
                           zip::descriptor64::kCompressedSize,
                           zip::descriptor64::kUncompressedSize};

std::uint64_t ReadSize(const std::uint8_t* field, DescriptorWidth width) {
  return width == DescriptorWidth::k64 ? DecodeFixed64(field) : DecodeFixed32(field);
}

DataDescriptor ReadDescriptor(const std::uint8_t* fields, DescriptorWidth width,
                              std::size_t next_position) {
  const Layout& layout = width == DescriptorWidth::k64 ? kLayout64 : kLayout32;
  DataDescriptor found;
  found.crc32 = DecodeFixed32(fields + layout.crc32);
  found.compressed_size = ReadSize(fields + layout.compressed_size, width);
  found.uncompressed_size = ReadSize(fields + layout.uncompressed_size, width);
  found.next_position = next_position;
  return found;
}

}  // namespace

std::optional<DataDescriptor> FindDataDescriptor(ByteSpan archive, std::size_t data_start,
                                                 DescriptorWidth width) {
  const std::uint8_t* base = archive.data();
  const std::size_t size = archive.size();
  const Layout& layout = width == DescriptorWidth::k64 ? kLayout64 : kLayout32;
  const auto size_matches = [&](std::size_t fields, std::size_t distance) {
    return ReadSize(base + fields + layout.compressed_size, width) == distance;
  };
  constexpr std::size_t kSignatureSize = zip::descriptor::kSignatureSize;
  std::size_t p = data_start;
  while (FitsWithin(p, kSignatureSize, size)) {
    const void* hit = std::memchr(base + p, 'P', size - p);
    if (hit == nullptr) break;
    p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - base);
    if (!FitsWithin(p, kSignatureSize, size)) break;
    const std::uint32_t signature = DecodeFixed32(base + p);
    if (signature == zip::kDataDescriptorSignature &&
        FitsWithin(p + kSignatureSize, layout.size, size) &&
        size_matches(p + kSignatureSize, p - data_start)) {
      return ReadDescriptor(base + p + kSignatureSize, width, p + kSignatureSize + layout.size);
    }
    const bool header_follows =
        signature == zip::kLocalHeaderSignature || signature == zip::kCentralHeaderSignature;
    if (header_follows && p >= data_start + layout.size &&
        size_matches(p - layout.size, p - layout.size - data_start)) {
      return ReadDescriptor(base + p - layout.size, width, p);
    }
    ++p;
  }
  return std::nullopt;
}

}  // namespace zarvok
