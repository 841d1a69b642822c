/*
 * Judges an entry's size claims: CheckEntryData by method and arithmetic alone, SettleStoredSizes
 * by running the CRC-32 over stored bytes that must already be located.
 */
#include "zip/entry_data.h"

#include <algorithm>

#include "zip/zip_codec.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

// Deflate cannot shrink data by more than about 1032 to 1; a larger claim
// is damage, whatever the stream holds.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kDeflateSlack = 1024;

}  // namespace

EntryDataFault CheckEntryData(const ArchiveEntry& entry) {
  if (entry.method == zip::kMethodStored) return EntryDataFault::kNone;
  if (entry.method != zip::kMethodDeflate) return EntryDataFault::kUnsupportedMethod;
  // Ten stored bytes allow 10 * 1032 + 1024 = 11344, so a claim of 11345 is refused without
  // inflating anything.
  if (entry.uncompressed_size > entry.stored.size() * kMaxDeflateRatio + kDeflateSlack) {
    return EntryDataFault::kImpossibleSize;
  }
  return EntryDataFault::kNone;
}

void SettleStoredSizes(ArchiveEntry* entry, std::uint64_t room) {
  if (entry->method != zip::kMethodStored || entry->stored_size == entry->uncompressed_size ||
      entry->stored.size() != entry->stored_size) {
    return;
  }
  StoredSizes given{entry->stored_size, entry->uncompressed_size, false};
  const std::uint64_t shorter = std::min(given.compressed, given.uncompressed);
  const std::uint64_t longer = std::max(given.compressed, given.uncompressed);
  // The shorter size's bytes always lie within the located ones.
  const std::uint8_t* data = entry->stored.data();
  std::uint64_t size = given.compressed;
  const std::uint32_t shorter_crc = Crc32(ByteSpan(data, shorter));
  if (shorter_crc == entry->crc32) {
    size = shorter;
    given.confirmed = true;
  } else if (longer <= std::max<std::uint64_t>(room, given.compressed) &&
             Crc32(shorter_crc, ByteSpan(data + shorter, longer - shorter)) == entry->crc32) {
    size = longer;
    given.confirmed = true;
  }
  entry->stored = ByteSpan(data, size);
  // Both sizes agree from here on, so a second call changes nothing; the given ones survive in
  // sizes_differ.
  entry->stored_size = entry->uncompressed_size = size;
  entry->sizes_differ = given;
}

}  // namespace zarvok
