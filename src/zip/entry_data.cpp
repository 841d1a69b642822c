#include "zip/entry_data.h"

#include "zip/zip_codec.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

// Deflate cannot shrink data by more than about 1032 to 1; a larger claim is
// damage, and believing it would allocate without bound.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kDeflateSlack = 1024;

}  // namespace

EntryData ReadEntryData(const ArchiveEntry& entry, std::vector<std::uint8_t>* buffer) {
  if (entry.method == zip::kMethodStored) return {entry.stored, EntryDataFault::kNone};
  if (entry.method != zip::kMethodDeflate) return {{}, EntryDataFault::kUnsupportedMethod};
  if (entry.uncompressed_size > entry.stored.size() * kMaxDeflateRatio + kDeflateSlack) {
    return {{}, EntryDataFault::kImpossibleSize};
  }
  buffer->resize(entry.uncompressed_size);
  if (!Inflate(entry.stored, *buffer)) return {{}, EntryDataFault::kDamaged};
  return {ByteSpan(*buffer), EntryDataFault::kNone};
}

}  // namespace zarvok
