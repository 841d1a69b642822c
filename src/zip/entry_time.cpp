#include "zip/entry_time.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "zip/zip_format.h"

namespace zarvok {
namespace {

constexpr int kDosEpochYear = 1980;
constexpr UnixTime kSecondsPerDay = 86400;
// NTFS times count 100 ns from 1601-01-01, 11,644,473,600 seconds before 1970.
constexpr std::uint64_t kNtfsTicksPerSecond = 10'000'000;
constexpr UnixTime kNtfsEpochBefore1970 = 11'644'473'600;
constexpr std::uint16_t kNtfsModificationTimeTag = 1;
constexpr std::size_t kNtfsReservedSize = 4;
constexpr std::size_t kNtfsTimesSize = 24;  // modification, access, creation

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
// if it were UTC) names. The zone is asked by instant (the machine's with
// localtime, which reads it once, where mktime looks at it again on every
// call), and its answer does not hang on earlier calls, where mktime's does
// for a time that comes twice.
// The offsets a day either side are taken as the two that can apply, which
// holds wherever the zone's offset changes at most once in two days.
std::optional<UnixTime> LocalAsUtc(UnixTime local, UtcOffsetFunction zone) {
  const std::optional<std::int64_t> before = zone(local - kSecondsPerDay);
  const std::optional<std::int64_t> after = zone(local + kSecondsPerDay);
  if (!before || !after) return std::nullopt;
  if (*before == *after) return local - *before;
  const UnixTime by_before = local - *before;
  const UnixTime by_after = local - *after;
  const bool before_holds = zone(by_before) == before;
  const bool after_holds = zone(by_after) == after;
  // A time that comes twice (the clocks go back) is read as its later
  // instant, as a fresh mktime reads it; a time the clocks skip, by the
  // offset before the change, as mktime reads it too.
  if (before_holds && after_holds) return std::max(by_before, by_after);
  if (after_holds) return by_after;
  return by_before;
}

// The zone's offset over the days around one day, kept per thread: the C
// library takes one lock for every localtime, for which the pool's workers
// would wait on each file, while an archive's entries mostly share a few days.
struct DayOffset {
  bool filled = false;
  std::int64_t day = 0;
  bool uniform = false;  // the zone has one offset from two days before to four after
  std::int64_t offset = 0;
};
constexpr std::size_t kRememberedDays = 64;
using RememberedDays = std::array<DayOffset, kRememberedDays>;

// Counts the calls of ForgetZoneOffsets.
std::atomic<unsigned> zone_changes{0};

// The days remembered for DOS dates (by local day) and for instants (by UTC
// day), forgotten on first use in this thread, for another zone, or after
// ForgetZoneOffsets.
struct ZoneMemory {
  UtcOffsetFunction zone = nullptr;
  unsigned changes = 0;  // zone_changes when the days were filled
  RememberedDays local_days;
  RememberedDays utc_days;
};

ZoneMemory& MemoryOf(UtcOffsetFunction zone) {
  thread_local ZoneMemory memory;
  const unsigned changes = zone_changes.load(std::memory_order_relaxed);
  if (memory.zone != zone || memory.changes != changes) {
    memory.zone = zone;
    memory.changes = changes;
    memory.local_days = {};
    memory.utc_days = {};
  }
  return memory;
}

// The entry for the day that starts at `day_start` (seconds, local or UTC as
// the days are), looked up when not remembered. Where the offsets two days
// before and four after agree, no change lies between (no zone changes and
// changes back within a week), and that offset holds for every instant a
// day either side of the day.
const DayOffset& OffsetOfDay(RememberedDays* days, UnixTime day_start, UtcOffsetFunction zone) {
  const std::int64_t day = day_start / kSecondsPerDay;
  DayOffset& slot = (*days)[static_cast<std::uint64_t>(day) % kRememberedDays];
  if (slot.filled && slot.day == day) return slot;
  const std::optional<std::int64_t> first = zone(day_start - 2 * kSecondsPerDay);
  const std::optional<std::int64_t> last = zone(day_start + 4 * kSecondsPerDay);
  slot = {true, day, first && last && *first == *last, first ? *first : 0};
  return slot;
}

// `seconds` over `unit`, rounded down.
UnixTime FloorDiv(UnixTime seconds, UnixTime unit) {
  return seconds / unit - ((seconds % unit) < 0 ? 1 : 0);
}

// The civil date of a day counted from 1970-01-01, DaysFromCivil undone.
void CivilFromDays(UnixTime days, WallClock* clock) {
  const UnixTime z = days + 719468;
  const UnixTime era = FloorDiv(z, 146097);
  const UnixTime day_of_era = z - era * 146097;
  const UnixTime year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const UnixTime day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const UnixTime shifted_month = (5 * day_of_year + 2) / 153;  // from March
  clock->day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  clock->month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  clock->year = year_of_era + era * 400 + (clock->month <= 2 ? 1 : 0);
}

// The body of each block `id` among `extra` in turn, until `read` finds a
// time in one; nullopt at a block cut short.
std::optional<UnixTime> TimeOfBlock(ByteSpan extra, std::uint16_t id,
                                    std::optional<UnixTime> (*read)(ByteSpan body)) {
  namespace ef = zip::extra_block;
  std::size_t p = 0;
  while (FitsWithin(p, ef::kHeaderSize, extra.size())) {
    const std::uint16_t block_id = DecodeFixed16(extra.data() + p + ef::kId);
    const std::uint16_t size = DecodeFixed16(extra.data() + p + ef::kDataLength);
    const std::size_t body = p + ef::kHeaderSize;
    if (!FitsWithin(body, size, extra.size())) return std::nullopt;
    if (block_id == id) {
      if (std::optional<UnixTime> time = read(extra.subspan(body, size))) return time;
    }
    p = body + size;
  }
  return std::nullopt;
}

std::optional<UnixTime> ReadExtendedTimestamp(ByteSpan body) {
  if (body.size() < 5 || (body[0] & zip::extra_block::kHasModificationTime) == 0) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(DecodeFixed32(body.data() + 1));
}

// After 4 reserved bytes, attributes of a tag, a size and that many bytes.
std::optional<UnixTime> ReadNtfsTimes(ByteSpan body) {
  namespace ef = zip::extra_block;
  std::size_t p = kNtfsReservedSize;
  while (FitsWithin(p, ef::kHeaderSize, body.size())) {
    const std::uint16_t tag = DecodeFixed16(body.data() + p);
    const std::uint16_t size = DecodeFixed16(body.data() + p + 2);
    const std::size_t data = p + ef::kHeaderSize;
    if (!FitsWithin(data, size, body.size())) return std::nullopt;
    if (tag == kNtfsModificationTimeTag && size >= kNtfsTimesSize) {
      const std::uint64_t ticks = DecodeFixed64(body.data() + data);
      return static_cast<UnixTime>(ticks / kNtfsTicksPerSecond) - kNtfsEpochBefore1970;
    }
    p = data + size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> NoUtcOffset(UnixTime /*unix_time*/) { return 0; }

void ForgetZoneOffsets() { zone_changes.fetch_add(1, std::memory_order_relaxed); }

std::optional<UnixTime> ExtendedTimestamp(ByteSpan extra) {
  return TimeOfBlock(extra, zip::extra_block::kExtendedTimestampId, ReadExtendedTimestamp);
}

std::optional<UnixTime> NtfsTimestamp(ByteSpan extra) {
  return TimeOfBlock(extra, zip::extra_block::kNtfsId, ReadNtfsTimes);
}

std::optional<UnixTime> DosTimeAsLocal(std::uint16_t date, std::uint16_t time,
                                       UtcOffsetFunction zone) {
  const int year = kDosEpochYear + (date >> 9);
  const int month = (date >> 5) & 0xF;
  const int day = date & 0x1F;
  if (month < 1 || month > 12 || day == 0) return std::nullopt;
  const UnixTime day_start = (DaysFromCivil(year, month, 1) + day - 1) * kSecondsPerDay;
  // Fields past their range (a 31st of February, minute 63) run on into the
  // next day or hour, as mktime takes them; the day's entry covers hours up
  // to 31.
  const UnixTime local =
      day_start + (time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
  const DayOffset& known = OffsetOfDay(&MemoryOf(zone).local_days, day_start, zone);
  if (known.uniform) return local - known.offset;
  return LocalAsUtc(local, zone);
}

std::optional<UnixTime> ModificationTime(const ArchiveEntry& entry, UtcOffsetFunction zone) {
  if (std::optional<UnixTime> stamp = ExtendedTimestamp(entry.extra)) return stamp;
  if (std::optional<UnixTime> stamp = NtfsTimestamp(entry.extra)) return stamp;
  return DosTimeAsLocal(entry.dos_date, entry.dos_time, zone);
}

std::optional<WallClock> LocalWallClock(UnixTime unix_time, UtcOffsetFunction zone) {
  const UnixTime day_start = FloorDiv(unix_time, kSecondsPerDay) * kSecondsPerDay;
  const DayOffset& known = OffsetOfDay(&MemoryOf(zone).utc_days, day_start, zone);
  const std::optional<std::int64_t> offset = known.uniform ? known.offset : zone(unix_time);
  if (!offset) return std::nullopt;
  const UnixTime local = unix_time + *offset;
  WallClock clock;
  CivilFromDays(FloorDiv(local, kSecondsPerDay), &clock);
  const UnixTime second_of_day = local - FloorDiv(local, kSecondsPerDay) * kSecondsPerDay;
  clock.hour = static_cast<int>(second_of_day / 3600);
  clock.minute = static_cast<int>(second_of_day / 60 % 60);
  clock.second = static_cast<int>(second_of_day % 60);
  return clock;
}

}  // namespace zarvok
