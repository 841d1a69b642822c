#include "zip/data_descriptor.h"

#include <cstring>

#include "zip/zip_format.h"

namespace zarvok {
namespace {

constexpr std::size_t kSignatureSize = 4;

DataDescriptor ReadDescriptor(const std::uint8_t* fields, std::size_t next_position) {
  DataDescriptor found;
  found.crc32 = DecodeFixed32(fields + zip::descriptor::kCrc32);
  found.compressed_size = DecodeFixed32(fields + zip::descriptor::kCompressedSize);
  found.uncompressed_size = DecodeFixed32(fields + zip::descriptor::kUncompressedSize);
  found.next_position = next_position;
  return found;
}

bool SizeMatches(const std::uint8_t* fields, std::size_t distance) {
  return DecodeFixed32(fields + zip::descriptor::kCompressedSize) == distance;
}

}  // namespace

std::optional<DataDescriptor> FindDataDescriptor(ByteSpan archive, std::size_t data_start) {
  const std::uint8_t* base = archive.data();
  const std::size_t size = archive.size();
  constexpr std::size_t kFields = zip::descriptor::kSizeWithoutSignature;
  std::size_t p = data_start;
  while (FitsWithin(p, kSignatureSize, size)) {
    const void* hit = std::memchr(base + p, 'P', size - p);
    if (hit == nullptr) break;
    p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - base);
    if (!FitsWithin(p, kSignatureSize, size)) break;
    const std::uint32_t signature = DecodeFixed32(base + p);
    if (signature == zip::kDataDescriptorSignature &&
        FitsWithin(p + kSignatureSize, kFields, size) &&
        SizeMatches(base + p + kSignatureSize, p - data_start)) {
      return ReadDescriptor(base + p + kSignatureSize, p + kSignatureSize + kFields);
    }
    const bool header_follows =
        signature == zip::kLocalHeaderSignature || signature == zip::kCentralHeaderSignature;
    if (header_follows && p >= data_start + kFields &&
        SizeMatches(base + p - kFields, p - kFields - data_start)) {
      return ReadDescriptor(base + p - kFields, p);
    }
    ++p;
  }
  return std::nullopt;
}

}  // namespace zarvok
