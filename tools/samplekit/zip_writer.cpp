#include "samplekit/zip_writer.h"

#include <libdeflate.h>

#include "samplekit/crc32.h"

namespace zarvok::samplekit {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kFlagDescriptor = 1U << 3;
constexpr int kCompressionLevel = 6;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kDosTime = 0x6000;  // 12:00:00
constexpr std::uint16_t kDosDate = 0x5A21;  // 2025-01-01

void Put16(std::vector<std::uint8_t>* out, std::uint16_t value) {
  std::uint8_t bytes[2];
  EncodeFixed16(bytes, value);
  out->insert(out->end(), bytes, bytes + 2);
}

void Put32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  std::uint8_t bytes[4];
  EncodeFixed32(bytes, value);
  out->insert(out->end(), bytes, bytes + 4);
}

void PutText(std::vector<std::uint8_t>* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
}

std::vector<std::uint8_t> Deflate(ByteSpan data) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kCompressionLevel);
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, data.size()));
  out.resize(
      libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

}  // namespace

void ZipWriter::Add(const std::string& name, ByteSpan data, const ZipEntryOptions& options) {
  std::vector<std::uint8_t> compressed;
  ByteSpan stored = data;
  if (options.method == kMethodDeflate) {
    compressed = Deflate(data);
    stored = compressed;
  }
  const bool descriptor = options.descriptor != Descriptor::kNone;
  CentralRecord record{
      name,
      static_cast<std::uint16_t>(options.flags | (descriptor ? kFlagDescriptor : 0)),
      options.method,
      options.crc32.value_or(Crc32(data)),
      static_cast<std::uint32_t>(stored.size()),
      static_cast<std::uint32_t>(data.size()),
      static_cast<std::uint32_t>(taken_ + bytes_.size())};
  Put32(&bytes_, kLocalSignature);
  Put16(&bytes_, kVersion);
  Put16(&bytes_, record.flags);
  Put16(&bytes_, record.method);
  Put16(&bytes_, kDosTime);
  Put16(&bytes_, kDosDate);
  Put32(&bytes_, descriptor ? 0 : record.crc);
  Put32(&bytes_, descriptor ? 0 : record.compressed_size);
  Put32(&bytes_, descriptor ? 0 : record.size);
  Put16(&bytes_, static_cast<std::uint16_t>(name.size()));
  Put16(&bytes_, static_cast<std::uint16_t>(options.extra.size()));
  PutText(&bytes_, name);
  bytes_.insert(bytes_.end(), options.extra.begin(), options.extra.end());
  bytes_.insert(bytes_.end(), stored.begin(), stored.end());
  if (descriptor) {
    if (options.descriptor == Descriptor::kWithSignature) Put32(&bytes_, kDescriptorSignature);
    Put32(&bytes_, record.crc);
    Put32(&bytes_, record.compressed_size);
    Put32(&bytes_, record.size);
  }
  records_.push_back(record);
}

std::vector<std::uint8_t> ZipWriter::TakeLocalPart() {
  std::vector<std::uint8_t> taken;
  taken.swap(bytes_);
  taken_ += taken.size();
  return taken;
}

std::vector<std::uint8_t> ZipWriter::Finish() const {
  std::vector<std::uint8_t> out = bytes_;
  std::vector<std::uint8_t> directory = CentralPart();
  out.insert(out.end(), directory.begin(), directory.end());
  return out;
}

std::vector<std::uint8_t> ZipWriter::CentralPart() const {
  std::vector<std::uint8_t> out;
  const auto directory_offset = static_cast<std::uint32_t>(taken_ + bytes_.size());
  for (const CentralRecord& record : records_) {
    Put32(&out, kCentralSignature);
    Put16(&out, kVersion);
    Put16(&out, kVersion);
    Put16(&out, record.flags);
    Put16(&out, record.method);
    Put16(&out, kDosTime);
    Put16(&out, kDosDate);
    Put32(&out, record.crc);
    Put32(&out, record.compressed_size);
    Put32(&out, record.size);
    Put16(&out, static_cast<std::uint16_t>(record.name.size()));
    Put16(&out, 0);  // extra
    Put16(&out, 0);  // comment
    Put16(&out, 0);  // disk
    Put16(&out, 0);  // internal attributes
    Put32(&out, 0);  // external attributes
    Put32(&out, record.offset);
    PutText(&out, record.name);
  }
  const auto directory_size = static_cast<std::uint32_t>(out.size());
  const auto count = static_cast<std::uint16_t>(records_.size());
  Put32(&out, kEndSignature);
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, count);
  Put16(&out, count);
  Put32(&out, directory_size);
  Put32(&out, directory_offset);
  Put16(&out, 0);
  return out;
}

}  // namespace zarvok::samplekit
