// The CRC-32 of zip_codec.h for the WebAssembly build, which links neither
// zlib nor libdeflate: the reflected polynomial, eight bytes per step.
#include <array>
#include <cstddef>

#include "zip/zip_codec.h"

namespace zarvok {
namespace {

using Table = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 holds the CRC step for one byte. Table t holds the same byte's effect after t more zero
// bytes, each row made from the one before it.
constexpr Table MakeTables() {
  Table tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    tables[0][i] = c;
  }
  for (std::size_t t = 1; t < 8; ++t) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t previous = tables[t - 1][i];
      tables[t][i] = tables[0][previous & 0xFFU] ^ (previous >> 8);
    }
  }
  return tables;
}

constexpr Table kTables = MakeTables();

}  // namespace

std::uint32_t Crc32(std::uint32_t previous, ByteSpan data) {
  // Undoes the complement of the last return, so calls chain: the CRC of A passed in with B gives
  // that of A then B.
  std::uint32_t c = ~previous;
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  while (n >= 8) {
    const std::uint32_t low = c ^ DecodeFixed32(p);
    const std::uint32_t high = DecodeFixed32(p + 4);
    // The first byte has seven others behind it in the step and so takes table 7; the eighth has
    // none and takes table 0. The running value is mixed into the first four bytes only.
    c = kTables[7][low & 0xFFU] ^ kTables[6][(low >> 8) & 0xFFU] ^ kTables[5][(low >> 16) & 0xFFU] ^
        kTables[4][low >> 24] ^ kTables[3][high & 0xFFU] ^ kTables[2][(high >> 8) & 0xFFU] ^
        kTables[1][(high >> 16) & 0xFFU] ^ kTables[0][high >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = kTables[0][(c ^ *p++) & 0xFFU] ^ (c >> 8);
  return ~c;
}

std::uint32_t Crc32(ByteSpan data) { return Crc32(0, data); }

}  // namespace zarvok
