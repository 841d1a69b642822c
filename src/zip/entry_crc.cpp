/*
 * Computes the CRC-32 of an entry's data by its compression method and compares it with the
 * recorded one, for deflated data only after the inflater has stopped and reports them whole.
 */
#include "zip/entry_crc.h"

#include "zip/zip_codec.h"
#include "zip/zip_format.h"

namespace zarvok {

EntryCrc CheckEntryCrc(const ArchiveEntry& entry, Inflater* inflater,
                       std::span<std::uint8_t> buffer) {
  EntryCrc result;
  if (entry.method == zip::kMethodStored) {
    result.computed = Crc32(entry.stored);
  } else if (entry.method == zip::kMethodDeflate) {
    inflater->Start(entry.stored, entry.uncompressed_size);
    while (inflater->status() == InflateStatus::kInflating) {
      // Continues from the CRC-32 of the pieces before, so the result does not depend on the
      // buffer's size.
      result.computed = Crc32(result.computed, inflater->Read(buffer));
    }
    if (!inflater->whole()) return {CrcCheck::kDamaged, 0};
  } else {
    return {CrcCheck::kUnsupported, 0};
  }
  result.check = result.computed == entry.crc32 ? CrcCheck::kMatches : CrcCheck::kMismatch;
  return result;
}

}  // namespace zarvok
