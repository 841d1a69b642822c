#include "zip/entry_time.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "zip/zip_format.h"

namespace zarvok {
namespace {

constexpr int kDosEpochYear = 1980;
constexpr int kTmEpochYear = 1900;

std::optional<UnixTime> ConvertDosTime(std::uint16_t date, std::uint16_t time) {
  std::tm fields{};
  fields.tm_year = kDosEpochYear + (date >> 9) - kTmEpochYear;
  fields.tm_mon = ((date >> 5) & 0xF) - 1;
  fields.tm_mday = date & 0x1F;
  fields.tm_hour = time >> 11;
  fields.tm_min = (time >> 5) & 0x3F;
  fields.tm_sec = (time & 0x1F) * 2;
  fields.tm_isdst = -1;  // whatever the zone's rule was on that day
  if (fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_mday == 0) return std::nullopt;
  const std::time_t seconds = std::mktime(&fields);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<UnixTime>(seconds);
}

// mktime takes the C library's time-zone lock on every call, which the pool's
// workers would contend for once per file; the entries of an archive mostly
// share a few times, so each thread keeps its latest answers, by exact time,
// for as long as TZ names the same zone.
struct RememberedTime {
  bool filled = false;
  std::uint32_t date_and_time = 0;
  std::optional<UnixTime> seconds;
};
constexpr std::size_t kRememberedTimes = 16;

}  // namespace

std::optional<UnixTime> ExtendedTimestamp(ByteSpan extra) {
  namespace ef = zip::extra_block;
  std::size_t p = 0;
  while (FitsWithin(p, ef::kHeaderSize, extra.size())) {
    const std::uint16_t id = DecodeFixed16(extra.data() + p);
    const std::uint16_t size = DecodeFixed16(extra.data() + p + 2);
    const std::size_t body = p + ef::kHeaderSize;
    if (!FitsWithin(body, size, extra.size())) return std::nullopt;
    if (id == ef::kExtendedTimestampId && size >= 5 &&
        (extra[body] & ef::kHasModificationTime) != 0) {
      return static_cast<std::int32_t>(DecodeFixed32(extra.data() + body + 1));
    }
    p = body + size;
  }
  return std::nullopt;
}

std::optional<UnixTime> DosTimeAsLocal(std::uint16_t date, std::uint16_t time) {
  thread_local std::array<RememberedTime, kRememberedTimes> remembered;
  thread_local std::string zone;  // "" while TZ is unset, else "=" and its value
  const char* tz = std::getenv("TZ");
  std::string now_zone;
  if (tz != nullptr) {
    // Built piece by piece: mingw's GCC sees a false overlap in "=" + string.
    now_zone = '=';
    now_zone += tz;
  }
  if (zone != now_zone) {
    zone = now_zone;
    remembered = {};
  }
  const std::uint32_t key = (std::uint32_t{date} << 16) | time;
  RememberedTime& slot = remembered[(key ^ (key >> 11) ^ (key >> 16)) % kRememberedTimes];
  if (!slot.filled || slot.date_and_time != key) {
    slot = {true, key, ConvertDosTime(date, time)};
  }
  return slot.seconds;
}

std::optional<UnixTime> ModificationTime(const ArchiveEntry& entry) {
  if (std::optional<UnixTime> stamp = ExtendedTimestamp(entry.extra)) return stamp;
  return DosTimeAsLocal(entry.dos_date, entry.dos_time);
}

}  // namespace zarvok
