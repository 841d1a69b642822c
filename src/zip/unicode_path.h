// Info-ZIP's Unicode Path extra field (0x7075): a UTF-8 spelling of a name
// whose header holds it in another code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/coding.h"
#include "zip/archive_entry.h"

namespace zarvok {

// The UTF-8 name that a Unicode Path block among `extra` gives for the
// header name `name`: only from a block of version 1 whose CRC-32 is that of
// `name`; a block written for another (older) name is stale and gives none.
std::optional<std::string_view> UnicodePathName(ByteSpan extra, std::string_view name);

// Names `entry` by a header whose name bytes are `stored`, its flags `flags`
// and its extra field `extra`: the Unicode Path field's UTF-8 name when one
// matches the bytes, else the bytes (UTF-8 when flag bit 11 says so).
void SetEntryName(std::string_view stored, std::uint16_t flags, ByteSpan extra,
                  ArchiveEntry* entry);

}  // namespace zarvok
