// Finding the data descriptors behind entries whose sizes were not known when
// their local headers were written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "util/coding.h"

namespace zarvok {

enum class DescriptorWidth {
  k32,  // 4-byte sizes
  k64,  // 8-byte sizes, behind a local header that has a ZIP64 block
};

struct DataDescriptor {
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::size_t next_position = 0;  // the first byte after the descriptor
};

// Searches one archive for the descriptors of entry after entry. Each byte is
// looked at once over all searches: what a search passed is remembered for
// the later ones.
class DataDescriptorFinder {
 public:
  explicit DataDescriptorFinder(ByteSpan archive) : archive_(archive) {}

  // The first descriptor after `data_start` whose compressed size matches its
  // distance from `data_start`, with or without its optional signature (then
  // a header must follow it). Searches are meant to come from ever later
  // starts; one from an earlier start than the last starts over.
  std::optional<DataDescriptor> Find(std::size_t data_start, DescriptorWidth width);

 private:
  // A descriptor that a signature would make of the data starting at `data_start`.
  struct Candidate {
    std::size_t data_start;
    std::size_t signature;  // where the signature that found it lies
    std::size_t fields;     // where its CRC-32 lies
    DescriptorWidth width;
  };
  static bool Later(const Candidate& a, const Candidate& b);

  void StartOver();
  // Keeps the candidates of a signature at `p` that a later search can still
  // ask for; returns the one for `data_start` and `width`, if it is one.
  std::optional<Candidate> AddCandidates(std::size_t p, std::size_t data_start,
                                         DescriptorWidth width);
  DataDescriptor Read(const Candidate& candidate) const;

  ByteSpan archive_;
  std::size_t scanned_ = 0;      // every signature before this one is a candidate
  std::size_t last_start_ = 0;   // of the last search
  std::vector<Candidate> heap_;  // a min-heap by data start, then signature position
};

}  // namespace zarvok
