// Finding the data descriptor behind an entry whose sizes were not known when
// its local header was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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

// The first descriptor after `data_start` whose compressed size matches its
// distance from `data_start`, with or without its optional signature (then
// a header must follow it).
std::optional<DataDescriptor> FindDataDescriptor(ByteSpan archive, std::size_t data_start,
                                                 DescriptorWidth width);

}  // namespace zarvok
