// When an entry was last modified, as ZIP tools record it.
#pragma once

#include <cstdint>
#include <optional>

#include "util/coding.h"
#include "zip/archive_entry.h"

namespace zarvok {

// Seconds since 1970 (UTC).
using UnixTime = std::int64_t;

// Local time minus UTC, in seconds, at the instant `unix_time`, by the zone's
// rules as they were then; nullopt when they cannot be told. The caller hands
// in the zone (the machine's, from the driver), so that reading times asks no
// system of its own.
using UtcOffsetFunction = std::optional<std::int64_t> (*)(UnixTime unix_time);

// The zone of callers that have none: UTC, offset 0 at every instant.
std::optional<std::int64_t> NoUtcOffset(UnixTime unix_time);

// The offsets of the days already converted are remembered for each zone
// function, on the grounds that a run never changes its zone. Whoever does
// change it (a test that sets TZ and calls tzset) calls this afterwards.
void ForgetZoneOffsets();

// The modification time of an extended-timestamp field (0x5455) among
// `extra`, if there is one that holds it.
std::optional<UnixTime> ExtendedTimestamp(ByteSpan extra);

// The modification time of an NTFS field (0x000a) among `extra`: its
// attribute 1's first time, in 100 ns since 1601, to the second below.
std::optional<UnixTime> NtfsTimestamp(ByteSpan extra);

// A DOS date and time, which carry no zone, read as local time in `zone`;
// nullopt for a date that names no day.
std::optional<UnixTime> DosTimeAsLocal(std::uint16_t date, std::uint16_t time,
                                       UtcOffsetFunction zone);

// The time a file made from the entry gets: its extended timestamp, else its
// NTFS time, else its DOS date and time read in `zone`.
std::optional<UnixTime> ModificationTime(const ArchiveEntry& entry, UtcOffsetFunction zone);

// A time as a clock on the wall shows it.
struct WallClock {
  std::int64_t year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// What the clocks of `zone` show at the instant `unix_time`; nullopt when
// the zone's offset then cannot be told.
std::optional<WallClock> LocalWallClock(UnixTime unix_time, UtcOffsetFunction zone);

}  // namespace zarvok
