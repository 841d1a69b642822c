/*
 * Computes CRC-32 a byte at a time from a table built at compile time, whose entries each hold the
 * effect of eight single-bit steps.
 */
#include "samplekit/crc32.h"

#include <array>

namespace zarvok::samplekit {
namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320U;

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < table.size(); ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 1U) != 0 ? (value >> 1) ^ kReflectedPolynomial : value >> 1;
    }
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(ByteSpan data) {
  // Starting from all ones makes leading zero bytes count; with the final inversion, empty data
  // give 0.
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::uint8_t byte : data) crc = kTable[(crc ^ byte) & 0xFFU] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFU;
}

}  // namespace zarvok::samplekit
