// When an entry was last modified, as ZIP tools record it.
#pragma once

#include <cstdint>
#include <optional>

#include "util/coding.h"
#include "zip/archive_entry.h"

namespace zarvok {

// Seconds since 1970 (UTC).
using UnixTime = std::int64_t;

// The modification time of an extended-timestamp field (0x5455) among
// `extra`, if there is one that holds it.
std::optional<UnixTime> ExtendedTimestamp(ByteSpan extra);

// A DOS date and time, which carry no zone, read as local time; nullopt for
// a date that names no day.
std::optional<UnixTime> DosTimeAsLocal(std::uint16_t date, std::uint16_t time);

// The extended timestamp where the entry has one, else its DOS date and time.
std::optional<UnixTime> ModificationTime(const ArchiveEntry& entry);

}  // namespace zarvok
