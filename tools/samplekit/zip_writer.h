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

// Which of an entry's fields hold the ZIP64 marker, their values in ZIP64
// blocks: the sizes in both headers, the offset in the directory alone.
struct Zip64Fields {
  bool uncompressed_size = false;
  bool compressed_size = false;
  bool local_offset = false;
};

inline constexpr Zip64Fields kAllZip64{true, true, true};

enum class EndRecords {
  kClassic,
  kZip64,  // a ZIP64 end record and its locator, the classic record all markers
};

struct ZipEntryOptions {
  std::vector<std::uint8_t> extra{};          // the local header's extra field
  std::vector<std::uint8_t> central_extra{};  // the central record's
  std::optional<std::string> central_name{};  // the central record's name, when not the local one's
  std::uint16_t flags = 0;
  // Deflate compresses the data; any other value labels them as given.
  std::uint16_t method = 0;
  // The data are compressed already: stored as given under `method`, with
  // `crc32` and `size` telling what they inflate to.
  bool compressed = false;
  Descriptor descriptor = Descriptor::kNone;
  std::optional<std::uint32_t> crc32{};  // recorded instead of the true one
  std::optional<std::uint64_t> size{};   // recorded instead of the true uncompressed size
  // A ZIP64 block goes before `extra`; a descriptor behind a local header
  // with one has 8-byte sizes.
  Zip64Fields zip64{};
};

// An Info-ZIP Unicode Path block (0x7075) that spells `header_name` as
// `utf8_name`; `name_crc` stands in for the CRC-32 of `header_name` (a
// stale block's).
std::vector<std::uint8_t> UnicodePathField(const std::string& header_name,
                                           const std::string& utf8_name,
                                           std::optional<std::uint32_t> name_crc = {});

class ZipWriter {
 public:
  // Returns the offset of the entry's local header.
  std::uint64_t Add(const std::string& name, ByteSpan data, const ZipEntryOptions& options = {});
  // Lists the `index`-th entry added once more, at the same local entry, as
  // a directory made to multiply one entry's data does.
  void ListAgain(std::size_t index);
  // Lists a stored entry of `data` whose local header the caller has put at
  // `offset`, quoted inside another entry's data, say.
  void ListAt(std::uint64_t offset, const std::string& name, ByteSpan data);
  // The archive so far followed by its central directory and end records.
  std::vector<std::uint8_t> Finish(EndRecords end = EndRecords::kClassic) const;
  // Only the local entries, as a writer cut off before its directory leaves them.
  const std::vector<std::uint8_t>& LocalPart() const { return bytes_; }

  // For archives too large to hold: hands over the local entries written so
  // far, which later offsets still count; then CentralPart() ends the archive.
  std::vector<std::uint8_t> TakeLocalPart();
  std::vector<std::uint8_t> CentralPart(EndRecords end = EndRecords::kClassic) const;

 private:
  struct CentralRecord {
    std::string name;
    std::uint16_t flags;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint64_t compressed_size;
    std::uint64_t size;
    std::uint64_t offset;
    Zip64Fields zip64;
    std::vector<std::uint8_t> extra{};
  };
  std::vector<std::uint8_t> bytes_;
  std::size_t taken_ = 0;  // bytes handed over by TakeLocalPart()
  std::vector<CentralRecord> records_;
};

}  // namespace zarvok::samplekit
