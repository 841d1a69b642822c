/*
 * Finds the data descriptors of one entry after another in a single forward scan of the archive. A
 * descriptor is worked out backwards: a signature shows where the fields would lie, and the
 * compressed size read there tells where the data would start. Find first asks the heap of such
 * candidates left by earlier searches, then scans on, while AddCandidates turns signatures into
 * candidates and keeps those for later starts. Read decodes the whole descriptor once a candidate
 * is accepted.
 */
#include "zip/data_descriptor.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "zip/zip_format.h"

namespace zarvok {
namespace {

// Offsets count from the CRC-32, not from the signature, so one layout serves descriptors with and
// without it.
struct Layout {
  std::size_t size;  // without the signature
  std::size_t crc32;
  std::size_t compressed_size;
  std::size_t uncompressed_size;
};

constexpr Layout kLayout32{zip::descriptor::kSizeWithoutSignature, zip::descriptor::kCrc32,
                           zip::descriptor::kCompressedSize, zip::descriptor::kUncompressedSize};
constexpr Layout kLayout64{zip::descriptor64::kSizeWithoutSignature, zip::descriptor64::kCrc32,
                           zip::descriptor64::kCompressedSize,
                           zip::descriptor64::kUncompressedSize};
constexpr DescriptorWidth kWidths[] = {DescriptorWidth::k32, DescriptorWidth::k64};

const Layout& LayoutOf(DescriptorWidth width) {
  return width == DescriptorWidth::k64 ? kLayout64 : kLayout32;
}

std::uint64_t ReadSize(const std::uint8_t* field, DescriptorWidth width) {
  return width == DescriptorWidth::k64 ? DecodeFixed64(field) : DecodeFixed32(field);
}

}  // namespace

bool DataDescriptorFinder::Later(const Candidate& a, const Candidate& b) {
  // The standard heap functions keep the greatest element in front, so comparing with > brings up
  // the smallest start. On equal starts the earlier signature comes first, and with it the earlier
  // descriptor.
  return std::tie(a.data_start, a.signature) > std::tie(b.data_start, b.signature);
}

void DataDescriptorFinder::StartOver() {
  heap_.clear();
  scanned_ = 0;
}

std::optional<DataDescriptor> DataDescriptorFinder::Find(std::size_t data_start,
                                                         DescriptorWidth width) {
  // Searches drop candidates for starts before their own, so the heap cannot answer for an earlier
  // one.
  if (data_start < last_start_) StartOver();
  last_start_ = data_start;
  // No signature before the data gives a descriptor for them.
  scanned_ = std::max(scanned_, data_start);
  // Candidates for earlier starts are of no more use: the searches move on.
  while (!heap_.empty()) {
    const Candidate& first = heap_.front();
    if (first.data_start > data_start) break;
    if (first.data_start == data_start && first.width == width) return Read(first);
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    heap_.pop_back();
  }
  const std::uint8_t* base = archive_.data();
  const std::size_t size = archive_.size();
  while (FitsWithin(scanned_, zip::descriptor::kSignatureSize, size)) {
    const void* hit = std::memchr(base + scanned_, 'P', size - scanned_);
    if (hit == nullptr) break;
    const auto p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - base);
    if (!FitsWithin(p, zip::descriptor::kSignatureSize, size)) break;
    // Moved on before the return below, so that the next search resumes behind this signature and
    // adds no candidate twice.
    scanned_ = p + 1;
    std::optional<Candidate> found = AddCandidates(p, data_start, width);
    if (found) return Read(*found);
  }
  scanned_ = size;
  return std::nullopt;
}

std::optional<DataDescriptorFinder::Candidate> DataDescriptorFinder::AddCandidates(
    std::size_t p, std::size_t data_start, DescriptorWidth width) {
  const std::uint8_t* base = archive_.data();
  const std::uint32_t signature = DecodeFixed32(base + p);
  const bool header_follows =
      signature == zip::kLocalHeaderSignature || signature == zip::kCentralHeaderSignature;
  if (signature != zip::kDataDescriptorSignature && !header_follows) return std::nullopt;
  std::optional<Candidate> found;
  // Which width a later search will ask for is not known yet, so both are tried.
  for (DescriptorWidth candidate_width : kWidths) {
    const Layout& layout = LayoutOf(candidate_width);
    std::size_t fields = 0;
    if (header_follows) {
      if (p < layout.size) continue;
      fields = p - layout.size;
    } else {
      fields = p + zip::descriptor::kSignatureSize;
      if (!FitsWithin(fields, layout.size, archive_.size())) continue;
    }
    // The data end where the descriptor's fields (or its signature) begin.
    const std::size_t data_end = header_follows ? fields : p;
    // With a descriptor signature at 150 and a compressed size of 100, the data would start at 50.
    // For a descriptor without one, a header at 162 puts the 12 bytes of 32-bit fields at 150,
    // which gives the same start.
    const std::uint64_t compressed_size =
        ReadSize(base + fields + layout.compressed_size, candidate_width);
    // A larger size would make the unsigned subtraction below wrap.
    if (compressed_size > data_end) continue;
    // At most data_end, so it fits a size_t on a 32-bit target too.
    const auto candidate_start = static_cast<std::size_t>(data_end - compressed_size);
    const Candidate candidate{candidate_start, p, fields, candidate_width};
    if (candidate.data_start == data_start && candidate_width == width) {
      found = candidate;
    } else if (candidate.data_start > data_start) {
      heap_.push_back(candidate);
      std::push_heap(heap_.begin(), heap_.end(), Later);
    }
  }
  return found;
}

DataDescriptor DataDescriptorFinder::Read(const Candidate& candidate) const {
  const Layout& layout = LayoutOf(candidate.width);
  const std::uint8_t* fields = archive_.data() + candidate.fields;
  DataDescriptor found;
  found.crc32 = DecodeFixed32(fields + layout.crc32);
  found.compressed_size = ReadSize(fields + layout.compressed_size, candidate.width);
  found.uncompressed_size = ReadSize(fields + layout.uncompressed_size, candidate.width);
  // Fields behind their signature end the descriptor; otherwise the signature belongs to the
  // header that follows, and that header is the next position.
  found.next_position =
      candidate.fields > candidate.signature ? candidate.fields + layout.size : candidate.signature;
  return found;
}

}  // namespace zarvok
