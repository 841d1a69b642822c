// The browser's time zone, as the page's script knows it: the listing shows
// an entry's time on the clock of whoever looks at the page.
#pragma once

#include <cstdint>
#include <optional>

#include "zip/entry_time.h"

namespace zarvok {

// The offset from UTC, in seconds, of the browser's zone at `unix_time`.
std::optional<std::int64_t> PageUtcOffset(UnixTime unix_time);

}  // namespace zarvok
