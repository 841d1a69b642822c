/*
 * Turns counts and byte sizes into text without keeping state; SizeUnitFor picks the scale and
 * ByteSize divides by it.
 */
#include "words/grouped_number.h"

#include <cstdio>
#include <iterator>

namespace zarvok {

std::string GroupedNumber(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits left, this one included, are a multiple of three: "12345"
    // gets one at i = 2. The test i > 0 keeps "123" from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

SizeUnit SizeUnitFor(std::uint64_t size) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  constexpr double kStep = 1024;
  SizeUnit unit;
  if (static_cast<double>(size) < kStep) return unit;
  unit.scale = kStep;
  std::size_t index = 0;
  // The index check ends the steps at TiB, so larger sizes stay in TiB. 5242880 takes one step, to
  // MiB.
  while (index + 1 < std::size(kUnits) && static_cast<double>(size) >= unit.scale * kStep) {
    unit.scale *= kStep;
    ++index;
  }
  unit.name = kUnits[index];
  return unit;
}

std::string ByteSize(std::uint64_t size) {
  const SizeUnit unit = SizeUnitFor(size);
  if (unit.scale == 1) return GroupedNumber(size) + (size == 1 ? " byte" : " bytes");
  char text[48];
  std::snprintf(text, sizeof(text), "%.1f %s", static_cast<double>(size) / unit.scale, unit.name);
  return text;
}

}  // namespace zarvok
