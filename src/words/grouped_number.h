// Counts and sizes as people read them: "2,400", "465.1 MiB".
#pragma once

#include <cstdint>
#include <string>

namespace zarvok {

// `value` in decimal, a comma between each group of three digits.
std::string GroupedNumber(std::uint64_t value);

// How many bytes one KiB, MiB, GiB, TiB step up is: the scale and unit that
// suit `size`, from KiB up; none below 1 KiB.
struct SizeUnit {
  double scale = 1;
  const char* name = "bytes";
};
SizeUnit SizeUnitFor(std::uint64_t size);

// "512 bytes", "1 byte", "465.1 MiB": one decimal from a KiB up.
std::string ByteSize(std::uint64_t size);

}  // namespace zarvok
