#include "zip/entry_time.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "platform/local_time.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

constexpr int kDosEpochYear = 1980;
constexpr UnixTime kSecondsPerDay = 86400;

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar
// (month 1 to 12).
UnixTime DaysFromCivil(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return UnixTime{era} * 146097 + day_of_era - 719468;
}

// The instant that the local wall-clock time `local` (its fields counted as
// if it were UTC) names. The zone is asked with localtime, which reads it
// once, where mktime looks at it again on every call; and its answer does
// not hang on earlier calls, where mktime's does for a time that comes twice.
// The offsets a day either side are taken as the two that can apply, which
// holds wherever the zone's offset changes at most once in two days.
std::optional<UnixTime> LocalAsUtc(UnixTime local) {
  const std::optional<std::int64_t> before = UtcOffsetAt(local - kSecondsPerDay);
  const std::optional<std::int64_t> after = UtcOffsetAt(local + kSecondsPerDay);
  if (!before || !after) return std::nullopt;
  if (*before == *after) return local - *before;
  const UnixTime by_before = local - *before;
  const UnixTime by_after = local - *after;
  const bool before_holds = UtcOffsetAt(by_before) == before;
  const bool after_holds = UtcOffsetAt(by_after) == after;
  // A time that comes twice (the clocks go back) is read as its later
  // instant, as a fresh mktime reads it; a time the clocks skip, by the
  // offset before the change, as mktime reads it too.
  if (before_holds && after_holds) return std::max(by_before, by_after);
  if (after_holds) return by_after;
  return by_before;
}

// The zone's offset over the days around one DOS date, kept per thread: the
// C library takes one lock for every localtime, for which the pool's workers
// would wait on each file, while an archive's entries mostly share a few days.
struct DayOffset {
  bool filled = false;
  std::uint16_t date = 0;
  bool uniform = false;  // the zone has one offset from a day before to three after
  std::int64_t offset = 0;
};
constexpr std::size_t kRememberedDays = 64;

// The day's entry, looked up on first use in this thread or after TZ changed.
const DayOffset& OffsetOfDay(std::uint16_t date, UnixTime day_start) {
  thread_local std::array<DayOffset, kRememberedDays> days;
  thread_local bool zone_set = false;  // TZ was set when the days were filled
  thread_local std::string zone;       // and held this
  // Compared in place: no string is built per entry.
  const char* tz = std::getenv("TZ");
  if ((tz != nullptr) != zone_set || (tz != nullptr && zone != tz)) {
    zone_set = tz != nullptr;
    zone = zone_set ? tz : "";
    days = {};
  }
  DayOffset& slot = days[date % kRememberedDays];
  if (slot.filled && slot.date == date) return slot;
  // A time of this date (its hour may run to 31) asks the zone a day either
  // side of it. Where the offsets two days before and four after agree, no
  // change lies between (no zone changes and changes back within a week), and
  // that offset is the answer for every time of the date.
  const std::optional<std::int64_t> first = UtcOffsetAt(day_start - 2 * kSecondsPerDay);
  const std::optional<std::int64_t> last = UtcOffsetAt(day_start + 4 * kSecondsPerDay);
  slot = {true, date, first && last && *first == *last, first ? *first : 0};
  return slot;
}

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
  const int year = kDosEpochYear + (date >> 9);
  const int month = (date >> 5) & 0xF;
  const int day = date & 0x1F;
  if (month < 1 || month > 12 || day == 0) return std::nullopt;
  const UnixTime day_start = (DaysFromCivil(year, month, 1) + day - 1) * kSecondsPerDay;
  // Fields past their range (a 31st of February, minute 63) run on into the
  // next day or hour, as mktime takes them.
  const UnixTime local =
      day_start + (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
  const DayOffset& known = OffsetOfDay(date, day_start);
  if (known.uniform) return local - known.offset;
  return LocalAsUtc(local);
}

std::optional<UnixTime> ModificationTime(const ArchiveEntry& entry) {
  if (std::optional<UnixTime> stamp = ExtendedTimestamp(entry.extra)) return stamp;
  return DosTimeAsLocal(entry.dos_date, entry.dos_time);
}

}  // namespace zarvok
