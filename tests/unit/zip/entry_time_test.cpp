#include "zip/entry_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/local_time.h"
#include "util/coding.h"

namespace zarvok {
namespace {

// An extra field of one record: id, size, body.
std::vector<std::uint8_t> Field(std::uint16_t id, std::vector<std::uint8_t> body) {
  std::vector<std::uint8_t> field(4 + body.size());
  EncodeFixed16(field.data(), id);
  EncodeFixed16(field.data() + 2, static_cast<std::uint16_t>(body.size()));
  std::copy(body.begin(), body.end(), field.begin() + 4);
  return field;
}

std::vector<std::uint8_t> Timestamp(std::uint8_t flags, std::uint32_t mtime) {
  std::vector<std::uint8_t> body(5);
  body[0] = flags;
  EncodeFixed32(body.data() + 1, mtime);
  return body;
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::uint8_t> CutShort(std::vector<std::uint8_t> bytes) {
  bytes.pop_back();
  return bytes;
}

TEST(EntryTimeTest, ExtendedTimestampWhereItHoldsTheModificationTime) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> extra;
    std::optional<UnixTime> time;
  };
  const std::vector<std::uint8_t> after_other =
      Join(Field(0x7875, {1, 4, 0, 0, 0, 0}), Field(0x5455, Timestamp(0x3, 981173106)));
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"alone", Field(0x5455, Timestamp(0x1, 981173106)), 981173106},
      {"after another field", after_other, 981173106},
      {"before 1970", Field(0x5455, Timestamp(0x1, 0xFFFFFFFF)), -1},
      {"flags without it", Field(0x5455, Timestamp(0x6, 981173106)), std::nullopt},
      {"too short", Field(0x5455, {0x1, 0x2}), std::nullopt},
      {"cut off", CutShort(Field(0x5455, Timestamp(0x1, 5))), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtendedTimestamp(c.extra), c.time) << c.what;
}

// Sets TZ for the test's life, and puts it back after.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    if (old != nullptr) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
    ForgetZoneOffsets();
  }
  ~ZoneScope() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    ForgetZoneOffsets();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(EntryTimeTest, DosTimeIsLocalTime) {
  // A zone three hours east of UTC, with no summer time.
  const ZoneScope east("ZZZ-3");
  // 2001-02-03 04:05:06 local: date (21 << 9 | 2 << 5 | 3), time (4 << 11 | 5 << 5 | 3).
  EXPECT_EQ(DosTimeAsLocal((21 << 9) | (2 << 5) | 3, (4 << 11) | (5 << 5) | 3, UtcOffsetAt),
            981173106 - 3 * 3600);
  EXPECT_EQ(DosTimeAsLocal(0, 0, UtcOffsetAt), std::nullopt);  // month 0: no day

  ArchiveEntry entry;
  entry.dos_date = (21 << 9) | (2 << 5) | 3;
  entry.dos_time = (4 << 11) | (5 << 5) | 3;
  EXPECT_EQ(ModificationTime(entry, UtcOffsetAt), 981173106 - 3 * 3600);
  const std::vector<std::uint8_t> extra = Field(0x5455, Timestamp(0x1, 12345));
  entry.extra = extra;
  EXPECT_EQ(ModificationTime(entry, UtcOffsetAt), 12345);

  // Times already converted follow a change of zone once it is said.
  const ZoneScope west("ZZZ+5");
  EXPECT_EQ(DosTimeAsLocal((21 << 9) | (2 << 5) | 3, (4 << 11) | (5 << 5) | 3, UtcOffsetAt),
            981173106 + 5 * 3600);
}

// An NTFS field's body: 4 reserved bytes, then the attributes given.
std::vector<std::uint8_t> Ntfs(const std::vector<std::vector<std::uint8_t>>& attributes) {
  std::vector<std::uint8_t> body(4, 0);
  for (const std::vector<std::uint8_t>& attribute : attributes) body = Join(body, attribute);
  return body;
}

// Attribute 1: modification, access and creation time, 100 ns since 1601.
std::vector<std::uint8_t> NtfsTimes(std::uint64_t modified, std::uint16_t size = 24) {
  std::vector<std::uint8_t> attribute(4 + std::max<std::size_t>(size, 8), 0);
  EncodeFixed16(attribute.data(), 1);
  EncodeFixed16(attribute.data() + 2, size);
  EncodeFixed64(attribute.data() + 4, modified);
  attribute.resize(4 + size);
  return attribute;
}

// 2001-02-03 04:05:06 UTC, and that many 100 ns since 1601.
constexpr UnixTime kTime = 981173106;
constexpr std::uint64_t kTicks = (kTime + 11644473600ULL) * 10000000ULL;

TEST(EntryTimeTest, NtfsTimeWhereItsFirstAttributeHoldsIt) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> extra;
    std::optional<UnixTime> time;
  };
  const std::vector<std::uint8_t> other_attribute = {2, 0, 2, 0, 0xAA, 0xBB};
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"alone", Field(0x000a, Ntfs({NtfsTimes(kTicks)})), kTime},
      {"after another field",
       Join(Field(0x7875, {1, 4, 0, 0, 0, 0}), Field(0x000a, Ntfs({NtfsTimes(kTicks)}))), kTime},
      {"after another attribute", Field(0x000a, Ntfs({other_attribute, NtfsTimes(kTicks)})), kTime},
      {"a fraction of a second below", Field(0x000a, Ntfs({NtfsTimes(kTicks + 9999999)})), kTime},
      {"1601 itself", Field(0x000a, Ntfs({NtfsTimes(0)})), -11644473600},
      {"before 1970", Field(0x000a, Ntfs({NtfsTimes(10000000)})), -11644473599},
      {"another attribute only", Field(0x000a, Ntfs({other_attribute})), std::nullopt},
      {"attribute 1 too short", Field(0x000a, Ntfs({NtfsTimes(kTicks, 16)})), std::nullopt},
      {"attribute cut off", Field(0x000a, CutShort(Ntfs({NtfsTimes(kTicks)}))), std::nullopt},
      {"field cut off", CutShort(Field(0x000a, Ntfs({NtfsTimes(kTicks)}))), std::nullopt},
      {"no room for the reserved bytes", Field(0x000a, {0, 0}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NtfsTimestamp(c.extra), c.time) << c.what;
}

// Zones handed in as functions: the caller's, not the machine's.
std::optional<std::int64_t> TwoHoursEast(UnixTime) { return 2 * 3600; }
std::optional<std::int64_t> FiveHoursWest(UnixTime) { return -5 * 3600; }
std::optional<std::int64_t> NoZone(UnixTime) { return std::nullopt; }

TEST(EntryTimeTest, TheFileGetsTheExtendedTimestampThenTheNtfsTimeThenTheDosTime) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> extra;
    UtcOffsetFunction zone;
    std::optional<UnixTime> time;
  };
  const std::vector<std::uint8_t> extended = Field(0x5455, Timestamp(0x1, 12345));
  const std::vector<std::uint8_t> ntfs = Field(0x000a, Ntfs({NtfsTimes(kTicks)}));
  // 2001-02-03 04:05:06 on the local clock.
  const std::uint16_t date = (21 << 9) | (2 << 5) | 3;
  const std::uint16_t time = (4 << 11) | (5 << 5) | 3;
  const Case cases[] = {
      {"both, extended first", Join(extended, ntfs), TwoHoursEast, 12345},
      {"both, NTFS first", Join(ntfs, extended), TwoHoursEast, 12345},
      {"NTFS alone", ntfs, TwoHoursEast, kTime},
      {"neither, two hours east", {}, TwoHoursEast, kTime - 2 * 3600},
      {"neither, five hours west", {}, FiveHoursWest, kTime + 5 * 3600},
      {"neither, in UTC", {}, NoUtcOffset, kTime},
      {"neither, in a zone that cannot tell", {}, NoZone, std::nullopt},
      {"an NTFS time, in a zone that cannot tell", ntfs, NoZone, kTime},
  };
  for (const Case& c : cases) {
    ArchiveEntry entry;
    entry.dos_date = date;
    entry.dos_time = time;
    entry.extra = c.extra;
    EXPECT_EQ(ModificationTime(entry, c.zone), c.time) << c.what;
    EXPECT_EQ(
        DosTimeAsLocal(date, time, c.zone),
        c.zone == NoZone ? std::nullopt : std::optional<UnixTime>(kTime - c.zone(0).value_or(0)))
        << c.what;
  }
}

// What mktime makes of the fields with the given summer-time flag, when it
// reads back as those very fields; nullopt when no such instant exists.
std::optional<std::time_t> MktimeExactly(std::tm fields, int is_dst) {
  std::tm asked = fields;
  asked.tm_isdst = is_dst;
  const std::time_t made = std::mktime(&asked);
  std::tm back{};
  if (made == -1 || localtime_r(&made, &back) == nullptr) return std::nullopt;
  const bool same = back.tm_year == fields.tm_year && back.tm_mon == fields.tm_mon &&
                    back.tm_mday == fields.tm_mday && back.tm_hour == fields.tm_hour &&
                    back.tm_min == fields.tm_min && back.tm_sec == fields.tm_sec &&
                    back.tm_isdst == is_dst;
  if (!same) return std::nullopt;
  return made;
}

// mktime's reading of a DOS time, made independent of earlier calls: a time
// that comes twice is its later instant, one the clocks skip mktime's own.
std::optional<UnixTime> MktimeReading(std::uint16_t date, std::uint16_t time) {
  std::tm fields{};
  fields.tm_year = 80 + (date >> 9);
  fields.tm_mon = ((date >> 5) & 0xF) - 1;
  fields.tm_mday = date & 0x1F;
  fields.tm_hour = time >> 11;
  fields.tm_min = (time >> 5) & 0x3F;
  fields.tm_sec = (time & 0x1F) * 2;
  const std::optional<std::time_t> standard = MktimeExactly(fields, 0);
  const std::optional<std::time_t> summer = MktimeExactly(fields, 1);
  if (standard && summer) return std::max(*standard, *summer);
  if (standard) return *standard;
  if (summer) return *summer;
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

std::uint16_t DosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

std::uint16_t DosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Every quarter of an hour (and the last seconds of each hour) of days when the
// clocks change and of days when they do not, in zones east and west, north
// and south, whole-hour and not.
TEST(EntryTimeTest, DosTimeAgreesWithMktimeThroughClockChanges) {
  struct Day {
    int year, month, day;
  };
  const Day days[] = {{2023, 3, 26}, {2023, 10, 29}, {2023, 3, 12}, {2023, 11, 5},
                      {2023, 4, 2},  {2023, 10, 1},  {2021, 6, 15}, {1999, 12, 31},
                      {1980, 1, 1},  {2024, 2, 29},  {2107, 12, 31}};
  const char* const zones[] = {"Europe/Berlin",
                               "America/New_York",
                               "Australia/Adelaide",
                               "Asia/Kolkata",
                               "UTC",
                               "Australia/Lord_Howe",
                               "ZZZ-3",
                               "EST5EDT,M3.2.0,M11.1.0"};
  for (const char* zone : zones) {
    const ZoneScope scope(zone);
    for (const Day& day : days) {
      const std::uint16_t date = DosDate(day.year, day.month, day.day);
      for (int hour = 0; hour < 24; ++hour) {
        for (const auto& [minute, second] :
             {std::pair{0, 0}, {15, 0}, {30, 0}, {45, 0}, {59, 58}}) {
          const std::uint16_t time = DosTime(hour, minute, second);
          EXPECT_EQ(DosTimeAsLocal(date, time, UtcOffsetAt), MktimeReading(date, time))
              << zone << " " << day.year << "-" << day.month << "-" << day.day << " " << hour << ":"
              << minute << ":" << second;
        }
      }
    }
  }
  // Berlin's 02:30 on the night the clocks go back: 01:30 UTC, the later one.
  const ZoneScope berlin("Europe/Berlin");
  EXPECT_EQ(DosTimeAsLocal(DosDate(2023, 10, 29), DosTime(2, 30, 0), UtcOffsetAt), 1698543000);
  // Skipped on the night they go forward: read by the offset before, as mktime.
  EXPECT_EQ(DosTimeAsLocal(DosDate(2023, 3, 26), DosTime(2, 30, 0), UtcOffsetAt), 1679794200);
  // Fields past their range run on: the 31st of February is the 3rd of March.
  EXPECT_EQ(DosTimeAsLocal(DosDate(2023, 2, 31), DosTime(12, 0, 0), UtcOffsetAt),
            DosTimeAsLocal(DosDate(2023, 3, 3), DosTime(12, 0, 0), UtcOffsetAt));
}

std::string Shown(const std::optional<WallClock>& clock) {
  if (!clock) return "-";
  char text[48];
  std::snprintf(text, sizeof(text), "%04lld-%02d-%02d %02d:%02d:%02d",
                static_cast<long long>(clock->year), clock->month, clock->day, clock->hour,
                clock->minute, clock->second);
  return text;
}

// What the clocks of a zone show at an instant, handed in or the machine's
// under TZ; a DOS time read in a zone shows again as itself.
TEST(EntryTimeTest, WallClocksShowTheInstantInTheZone) {
  struct Case {
    const char* what;
    UnixTime time;
    UtcOffsetFunction zone;
    const char* shown;
  };
  const Case cases[] = {
      {"UTC", kTime, NoUtcOffset, "2001-02-03 04:05:06"},
      {"two hours east", kTime, TwoHoursEast, "2001-02-03 06:05:06"},
      {"five hours west, the day before", kTime, FiveHoursWest, "2001-02-02 23:05:06"},
      {"the epoch", 0, NoUtcOffset, "1970-01-01 00:00:00"},
      {"a second before it", -1, NoUtcOffset, "1969-12-31 23:59:59"},
      {"a leap day", 951782400, NoUtcOffset, "2000-02-29 00:00:00"},
      {"1601", -11644473600, NoUtcOffset, "1601-01-01 00:00:00"},
      {"a zone that cannot tell", kTime, NoZone, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(LocalWallClock(c.time, c.zone)), c.shown) << c.what;
  }
  // Berlin a second before and after its clocks went forward (01:00 UTC on
  // 2023-03-26) and back (01:00 UTC on 2023-10-29).
  const ZoneScope berlin("Europe/Berlin");
  EXPECT_EQ(Shown(LocalWallClock(1679792399, UtcOffsetAt)), "2023-03-26 01:59:59");
  EXPECT_EQ(Shown(LocalWallClock(1679792400, UtcOffsetAt)), "2023-03-26 03:00:00");
  EXPECT_EQ(Shown(LocalWallClock(1698541199, UtcOffsetAt)), "2023-10-29 02:59:59");
  EXPECT_EQ(Shown(LocalWallClock(1698541200, UtcOffsetAt)), "2023-10-29 02:00:00");
  const std::uint16_t date = (43 << 9) | (7 << 5) | 14;  // 2023-07-14
  const std::uint16_t time = (13 << 11) | (37 << 5) | 21;
  EXPECT_EQ(Shown(LocalWallClock(*DosTimeAsLocal(date, time, UtcOffsetAt), UtcOffsetAt)),
            "2023-07-14 13:37:42");
}

}  // namespace
}  // namespace zarvok
