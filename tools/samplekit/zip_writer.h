// Writes ZIP archives in memory: local entries, central directory, end record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/coding.h"

namespace zarvok::samplekit {

enum class Descriptor {
  kNone,
  kWithSignature,     // sizes and CRC after the data, the local header's zero
  kWithoutSignature,  // the same without the optional signature
};

struct ZipEntryOptions {
  std::vector<std::uint8_t> extra{};  // the local header's extra field
  std::uint16_t flags = 0;
  // Deflate compresses the data; any other value labels them as given.
  std::uint16_t method = 0;
  Descriptor descriptor = Descriptor::kNone;
  std::optional<std::uint32_t> crc32{};  // recorded instead of the true one
};

class ZipWriter {
 public:
  void Add(const std::string& name, ByteSpan data, const ZipEntryOptions& options = {});
  // The archive so far followed by its central directory and end record.
  std::vector<std::uint8_t> Finish() const;
  // Only the local entries, as a writer cut off before its directory leaves them.
  const std::vector<std::uint8_t>& LocalPart() const { return bytes_; }

  // For archives too large to hold: hands over the local entries written so
  // far, which later offsets still count; then CentralPart() ends the archive.
  std::vector<std::uint8_t> TakeLocalPart();
  std::vector<std::uint8_t> CentralPart() const;

 private:
  struct CentralRecord {
    std::string name;
    std::uint16_t flags;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint32_t compressed_size;
    std::uint32_t size;
    std::uint32_t offset;
  };
  std::vector<std::uint8_t> bytes_;
  std::size_t taken_ = 0;  // bytes handed over by TakeLocalPart()
  std::vector<CentralRecord> records_;
};

}  // namespace zarvok::samplekit
