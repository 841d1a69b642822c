#include "web/crc32_combine.h"

#include <array>

namespace zarvok {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320U;  // reflected, as the table's

// a * b modulo the polynomial, bits reflected (x^0 is the top bit).
constexpr std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 1U << 31; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1U) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^(2^k) modulo the polynomial, for k = 0..31.
constexpr std::array<std::uint32_t, 32> MakePowers() {
  std::array<std::uint32_t, 32> powers{};
  powers[0] = 1U << 30;  // x^1
  for (std::size_t k = 1; k < powers.size(); ++k) {
    powers[k] = MultiplyModulo(powers[k - 1], powers[k - 1]);
  }
  return powers;
}

constexpr std::array<std::uint32_t, 32> kPowers = MakePowers();

// x^(8 * bytes) modulo the polynomial: shifting a CRC past that many bytes.
std::uint32_t ShiftPast(std::size_t bytes) {
  std::uint32_t shift = 1U << 31;  // x^0
  for (std::size_t k = 3; bytes != 0; bytes >>= 1, ++k) {
    if ((bytes & 1U) != 0) shift = MultiplyModulo(kPowers[k % 32], shift);
  }
  return shift;
}

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::size_t second_length) {
  return MultiplyModulo(ShiftPast(second_length), first) ^ second;
}

}  // namespace zarvok
