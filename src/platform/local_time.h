// The offset of the machine's local time from UTC.
#pragma once

#include <cstdint>
#include <optional>

namespace zarvok {

// Local time minus UTC, in seconds, at the instant `unix_time` (seconds
// since 1970, UTC), by the zone's rules as they were then; nullopt when the
// system cannot tell. The zone is read once per process, not per call.
std::optional<std::int64_t> UtcOffsetAt(std::int64_t unix_time);

}  // namespace zarvok
