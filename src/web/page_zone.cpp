#include "web/page_zone.h"

// Given by the page's script: minutes east of UTC at that instant, as the
// browser's Date has them (so a day of a clock change is read right).
extern "C" __attribute__((import_module("zarvok"), import_name("utc_offset_minutes"))) std::int32_t
ZvUtcOffsetMinutes(double unix_time);

namespace zarvok {

std::optional<std::int64_t> PageUtcOffset(UnixTime unix_time) {
  return std::int64_t{ZvUtcOffsetMinutes(static_cast<double>(unix_time))} * 60;
}

}  // namespace zarvok
