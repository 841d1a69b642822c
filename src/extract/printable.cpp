/*
 * Makes text printable in one pass, byte by byte, replacing control bytes with visible escapes.
 */
#include "extract/printable.h"

namespace zarvok {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

bool IsControl(unsigned char c) { return c < kFirstPrintable || c == kDelete; }

}  // namespace

std::string Printable(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (char raw : text) {
    // Unsigned, because where char is signed the bytes of UTF-8 characters would be negative and
    // count as controls. Byte 0x1B gives digits 1 and b.
    const auto c = static_cast<unsigned char>(raw);
    if (!IsControl(c)) {
      shown += raw;
    } else if (raw == '\t') {
      shown += "\\t";
    } else if (raw == '\n') {
      shown += "\\n";
    } else {
      shown += "\\x";
      shown += kDigits[c >> 4];
      shown += kDigits[c & 0xF];
    }
  }
  return shown;
}

}  // namespace zarvok
