#include <ctime>

#include "platform/local_time.h"

namespace zarvok {

// The local fields read back as if they were UTC differ from the instant by
// the offset.
std::optional<std::int64_t> UtcOffsetAt(std::int64_t unix_time) {
  const auto seconds = static_cast<__time64_t>(unix_time);
  std::tm local{};
  if (_localtime64_s(&local, &seconds) != 0) return std::nullopt;
  const __time64_t as_utc = _mkgmtime64(&local);
  if (as_utc == -1) return std::nullopt;
  return static_cast<std::int64_t>(as_utc - seconds);
}

}  // namespace zarvok
