#include "zip/entry_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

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

TEST(EntryTimeTest, DosTimeIsLocalTime) {
  // A zone three hours east of UTC, with no summer time.
  const char* old_zone = std::getenv("TZ");
  setenv("TZ", "ZZZ-3", 1);
  tzset();
  // 2001-02-03 04:05:06 local: date (21 << 9 | 2 << 5 | 3), time (4 << 11 | 5 << 5 | 3).
  EXPECT_EQ(DosTimeAsLocal((21 << 9) | (2 << 5) | 3, (4 << 11) | (5 << 5) | 3),
            981173106 - 3 * 3600);
  EXPECT_EQ(DosTimeAsLocal(0, 0), std::nullopt);  // month 0: no day

  ArchiveEntry entry;
  entry.dos_date = (21 << 9) | (2 << 5) | 3;
  entry.dos_time = (4 << 11) | (5 << 5) | 3;
  EXPECT_EQ(ModificationTime(entry), 981173106 - 3 * 3600);
  const std::vector<std::uint8_t> extra = Field(0x5455, Timestamp(0x1, 12345));
  entry.extra = extra;
  EXPECT_EQ(ModificationTime(entry), 12345);

  // Times already converted follow a change of zone.
  setenv("TZ", "ZZZ+5", 1);
  tzset();
  EXPECT_EQ(DosTimeAsLocal((21 << 9) | (2 << 5) | 3, (4 << 11) | (5 << 5) | 3),
            981173106 + 5 * 3600);

  if (old_zone != nullptr) {
    setenv("TZ", old_zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace zarvok
