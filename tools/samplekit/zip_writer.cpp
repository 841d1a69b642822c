/*
 * Builds an archive in two halves that meet in records_: Add appends a local header, the data and
 * an optional descriptor to bytes_ and keeps a record, and CentralPart later turns the records
 * into the directory and its end records. Offsets count from the archive's start, as taken_ plus
 * the bytes still held, so pieces handed over by TakeLocalPart must be written out in order ahead
 * of the rest. Options can make recorded names, sizes or checksums differ from the data; they are
 * written as given.
 */
#include "samplekit/zip_writer.h"

#include "samplekit/crc32.h"
#include "samplekit/deflate.h"

namespace zarvok::samplekit {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint16_t kZip64BlockId = 0x0001;
constexpr std::uint32_t kMarker32 = 0xFFFFFFFFU;
constexpr std::uint16_t kMarker16 = 0xFFFFU;
// The ZIP64 end record after its size field.
constexpr std::uint64_t kZip64EndRemainder = 44;
constexpr std::uint16_t kZip64Version = 45;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kFlagDescriptor = 1U << 3;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kDosTime = 0x6000;  // 12:00:00
constexpr std::uint16_t kDosDate = 0x5A21;  // 2025-01-01

// Each field is encoded in place at the end: GCC 12 takes an insert of a
// small array into a fresh vector for an overflow and warns.
void Put16(std::vector<std::uint8_t>* out, std::uint16_t value) {
  const std::size_t at = out->size();
  out->resize(at + 2);
  EncodeFixed16(out->data() + at, value);
}

void Put32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  const std::size_t at = out->size();
  out->resize(at + 4);
  EncodeFixed32(out->data() + at, value);
}

void Put64(std::vector<std::uint8_t>* out, std::uint64_t value) {
  const std::size_t at = out->size();
  out->resize(at + 8);
  EncodeFixed64(out->data() + at, value);
}

// The 32-bit field: the value, or the marker when a ZIP64 block holds it.
std::uint32_t Field32(std::uint64_t value, bool in_zip64) {
  return in_zip64 ? kMarker32 : static_cast<std::uint32_t>(value);
}

// A ZIP64 block with the values given, in their fixed order; empty with none.
std::vector<std::uint8_t> Zip64Block(const std::vector<std::uint64_t>& values) {
  std::vector<std::uint8_t> block;
  if (values.empty()) return block;
  Put16(&block, kZip64BlockId);
  // Counts the values alone, not the id and length before them: three values give 24.
  Put16(&block, static_cast<std::uint16_t>(values.size() * 8));
  for (std::uint64_t value : values) Put64(&block, value);
  return block;
}

void PutText(std::vector<std::uint8_t>* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> UnicodePathField(const std::string& header_name,
                                           const std::string& utf8_name,
                                           std::optional<std::uint32_t> name_crc) {
  constexpr std::uint16_t kUnicodePathId = 0x7075;
  constexpr std::uint8_t kUnicodePathVersion = 1;
  std::vector<std::uint8_t> block;
  Put16(&block, kUnicodePathId);
  // Version byte, CRC and name, without the id and this length: a 10-byte utf8_name gives 15.
  Put16(&block, static_cast<std::uint16_t>(1 + 4 + utf8_name.size()));
  block.push_back(kUnicodePathVersion);
  const std::vector<std::uint8_t> name_bytes(header_name.begin(), header_name.end());
  // The checksum covers the header's spelling of the name, not the UTF-8 one, which lets a reader
  // tell whether the block still belongs to that header.
  Put32(&block, name_crc.value_or(Crc32(name_bytes)));
  PutText(&block, utf8_name);
  return block;
}

std::uint64_t ZipWriter::Add(const std::string& name, ByteSpan data,
                             const ZipEntryOptions& options) {
  std::vector<std::uint8_t> compressed;
  ByteSpan stored = data;
  // Data marked as compressed go in untouched, and the caller then supplies crc32 and size, since
  // the fallbacks below measure the bytes as given. After Deflate, `stored` views the local
  // vector, which has to live until the copy into bytes_.
  if (options.method == kMethodDeflate && !options.compressed) {
    compressed = Deflate(data);
    stored = compressed;
  }
  const bool descriptor = options.descriptor != Descriptor::kNone;
  // Built before anything is appended, so the offset is that of the local header about to be
  // written. CRC and size describe the data before compression, stored.size() the bytes that
  // follow the header.
  CentralRecord record{
      options.central_name.value_or(name),
      static_cast<std::uint16_t>(options.flags | (descriptor ? kFlagDescriptor : 0)),
      options.method,
      options.crc32.value_or(Crc32(data)),
      stored.size(),
      options.size.value_or(data.size()),
      taken_ + bytes_.size(),
      options.zip64,
      options.central_extra};
  // The local header's sizes wait for the descriptor when there is one.
  const std::uint64_t local_size = descriptor ? 0 : record.size;
  const std::uint64_t local_compressed_size = descriptor ? 0 : record.compressed_size;
  std::vector<std::uint64_t> zip64_values;
  // The block takes the uncompressed size first, the reverse of the header's 32-bit fields below.
  // A local header has no offset field, so local_offset alone yields no block here.
  if (options.zip64.uncompressed_size) zip64_values.push_back(local_size);
  if (options.zip64.compressed_size) zip64_values.push_back(local_compressed_size);
  std::vector<std::uint8_t> extra = Zip64Block(zip64_values);
  extra.insert(extra.end(), options.extra.begin(), options.extra.end());

  Put32(&bytes_, kLocalSignature);
  Put16(&bytes_, kVersion);
  Put16(&bytes_, record.flags);
  Put16(&bytes_, record.method);
  Put16(&bytes_, kDosTime);
  Put16(&bytes_, kDosDate);
  Put32(&bytes_, descriptor ? 0 : record.crc);
  Put32(&bytes_, Field32(local_compressed_size, options.zip64.compressed_size));
  Put32(&bytes_, Field32(local_size, options.zip64.uncompressed_size));
  Put16(&bytes_, static_cast<std::uint16_t>(name.size()));
  Put16(&bytes_, static_cast<std::uint16_t>(extra.size()));
  PutText(&bytes_, name);
  bytes_.insert(bytes_.end(), extra.begin(), extra.end());
  bytes_.insert(bytes_.end(), stored.begin(), stored.end());
  if (descriptor) {
    if (options.descriptor == Descriptor::kWithSignature) Put32(&bytes_, kDescriptorSignature);
    Put32(&bytes_, record.crc);
    // The width follows the local block, not the sizes themselves: one size flag is enough to make
    // both fields 8 bytes wide.
    if (zip64_values.empty()) {
      Put32(&bytes_, static_cast<std::uint32_t>(record.compressed_size));
      Put32(&bytes_, static_cast<std::uint32_t>(record.size));
    } else {
      Put64(&bytes_, record.compressed_size);
      Put64(&bytes_, record.size);
    }
  }
  records_.push_back(record);
  return record.offset;
}

// The index counts directory records, so those made by ListAgain and ListAt count too; one past
// the end throws std::out_of_range.
void ZipWriter::ListAgain(std::size_t index) { records_.push_back(records_.at(index)); }

void ZipWriter::ListAt(std::uint64_t offset, const std::string& name, ByteSpan data) {
  // Flags and method 0 mark plain stored data, hence the same size twice. Only the directory gains
  // from this call; bytes_ stays as it is.
  records_.push_back({name, 0, 0, Crc32(data), data.size(), data.size(), offset, {}});
}

std::vector<std::uint8_t> ZipWriter::TakeLocalPart() {
  std::vector<std::uint8_t> taken;
  // The swap empties bytes_ while taken_ grows by the same amount, so their sum holds: after 1000
  // bytes are taken, the next entry still gets offset 1000.
  taken.swap(bytes_);
  taken_ += taken.size();
  return taken;
}

std::vector<std::uint8_t> ZipWriter::Finish(EndRecords end) const {
  // Works on a copy, so more entries can be added and Finish called again. After TakeLocalPart the
  // result begins with the bytes still held, not with the archive's start.
  std::vector<std::uint8_t> out = bytes_;
  std::vector<std::uint8_t> directory = CentralPart(end);
  out.insert(out.end(), directory.begin(), directory.end());
  return out;
}

std::vector<std::uint8_t> ZipWriter::CentralPart(EndRecords end) const {
  std::vector<std::uint8_t> out;
  const std::uint64_t directory_offset = taken_ + bytes_.size();
  for (const CentralRecord& record : records_) {
    std::vector<std::uint64_t> zip64_values;
    if (record.zip64.uncompressed_size) zip64_values.push_back(record.size);
    if (record.zip64.compressed_size) zip64_values.push_back(record.compressed_size);
    if (record.zip64.local_offset) zip64_values.push_back(record.offset);
    std::vector<std::uint8_t> extra = Zip64Block(zip64_values);
    // Tested before the record's own extra field is appended, so only a ZIP64 block raises the
    // version from 20 to 45.
    const bool zip64_block = !extra.empty();
    extra.insert(extra.end(), record.extra.begin(), record.extra.end());
    Put32(&out, kCentralSignature);
    Put16(&out, zip64_block ? kZip64Version : kVersion);
    Put16(&out, zip64_block ? kZip64Version : kVersion);
    Put16(&out, record.flags);
    Put16(&out, record.method);
    Put16(&out, kDosTime);
    Put16(&out, kDosDate);
    Put32(&out, record.crc);
    Put32(&out, Field32(record.compressed_size, record.zip64.compressed_size));
    Put32(&out, Field32(record.size, record.zip64.uncompressed_size));
    Put16(&out, static_cast<std::uint16_t>(record.name.size()));
    Put16(&out, static_cast<std::uint16_t>(extra.size()));
    Put16(&out, 0);  // comment
    Put16(&out, 0);  // disk
    Put16(&out, 0);  // internal attributes
    Put32(&out, 0);  // external attributes
    Put32(&out, Field32(record.offset, record.zip64.local_offset));
    PutText(&out, record.name);
    out.insert(out.end(), extra.begin(), extra.end());
  }
  // Taken before the end records join `out`, as they are not part of the directory's size.
  const std::uint64_t directory_size = out.size();
  const std::uint64_t count = records_.size();
  const bool zip64 = end == EndRecords::kZip64;
  if (zip64) {
    // The ZIP64 end record starts right behind the directory, and the locator points back to it: a
    // 200-byte directory at 1000 gives 1200.
    const std::uint64_t zip64_end_offset = directory_offset + out.size();
    Put32(&out, kZip64EndSignature);
    // The fields after this one add up to it: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    Put64(&out, kZip64EndRemainder);
    Put16(&out, kZip64Version);
    Put16(&out, kZip64Version);
    Put32(&out, 0);  // this disk
    Put32(&out, 0);  // the directory's disk
    Put64(&out, count);
    Put64(&out, count);
    Put64(&out, directory_size);
    Put64(&out, directory_offset);
    Put32(&out, kZip64LocatorSignature);
    Put32(&out, 0);  // the ZIP64 end record's disk
    Put64(&out, zip64_end_offset);
    Put32(&out, 1);  // disks
  }
  const std::uint16_t count16 = zip64 ? kMarker16 : static_cast<std::uint16_t>(count);
  Put32(&out, kEndSignature);
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, count16);
  Put16(&out, count16);
  Put32(&out, Field32(directory_size, zip64));
  Put32(&out, Field32(directory_offset, zip64));
  Put16(&out, 0);
  return out;
}

}  // namespace zarvok::samplekit
