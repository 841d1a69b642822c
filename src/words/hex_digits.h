// Bytes and checksums in hexadecimal, as every line shows them: lower case,
// a fixed number of digits.
#pragma once

#include <cstdint>
#include <string>

namespace zarvok {

// Appends the lowest `digits` hexadecimal digits of `value`, the most
// significant first: AppendHex(0x1b, 2, &text) appends "1b".
inline void AppendHex(std::uint32_t value, int digits, std::string* text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    *text += kDigits[(value >> static_cast<unsigned>(shift)) & 0xFU];
  }
}

}  // namespace zarvok
