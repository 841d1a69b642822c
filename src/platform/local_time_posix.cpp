#include <ctime>

#include "platform/local_time.h"

namespace zarvok {

// localtime_r keeps the zone it read first, where mktime looks at
// /etc/localtime again on every call.
std::optional<std::int64_t> UtcOffsetAt(std::int64_t unix_time) {
  const auto seconds = static_cast<std::time_t>(unix_time);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return static_cast<std::int64_t>(local.tm_gmtoff);
}

}  // namespace zarvok
