/*
 * Builds comma-grouped decimal text in one left-to-right pass over the digits.
 */
#include "extract/grouped_number.h"

namespace zarvok {

std::string GroupedNumber(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counts digits still to come; without i > 0, 123 would become ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace zarvok
