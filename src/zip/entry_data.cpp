#include "zip/entry_data.h"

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
  if (entry.uncompressed_size > entry.stored.size() * kMaxDeflateRatio + kDeflateSlack) {
    return EntryDataFault::kImpossibleSize;
  }
  return EntryDataFault::kNone;
}

}  // namespace zarvok
