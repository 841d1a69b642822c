#include "zip/entry_time.h"

#include <ctime>

#include "zip/zip_format.h"

namespace zarvok {
namespace {

constexpr int kDosEpochYear = 1980;
constexpr int kTmEpochYear = 1900;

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

std::optional<UnixTime> ModificationTime(const ArchiveEntry& entry) {
  if (std::optional<UnixTime> stamp = ExtendedTimestamp(entry.extra)) return stamp;
  return DosTimeAsLocal(entry.dos_date, entry.dos_time);
}

}  // namespace zarvok
