// Writes ZIP archives in memory: local entries, central directory, end record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/coding.h"

namespace zarvok::samplekit {

struct ZipEntryOptions {
  std::vector<std::uint8_t> extra;  // the local header's extra field
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // the data are written as given whatever it says
};

class ZipWriter {
 public:
  void Add(const std::string& name, ByteSpan data, const ZipEntryOptions& options = {});
  // The archive so far followed by its central directory and end record.
  std::vector<std::uint8_t> Finish() const;
  // Only the local entries, as a writer cut off before its directory leaves them.
  const std::vector<std::uint8_t>& LocalPart() const { return bytes_; }

 private:
  struct CentralRecord {
    std::string name;
    std::uint16_t flags;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint32_t size;
    std::uint32_t offset;
  };
  std::vector<std::uint8_t> bytes_;
  std::vector<CentralRecord> records_;
};

}  // namespace zarvok::samplekit
