// Counts as people read them: "2,400", "1,234,567".
#pragma once

#include <cstdint>
#include <string>

namespace zarvok {

// `value` in decimal, a comma between each group of three digits.
std::string GroupedNumber(std::uint64_t value);

}  // namespace zarvok
