// Entry names as the ZIP format spells them: UTF-8 where the entry's flag
// bit 11 says so, code page 437 otherwise. The tool's names are UTF-8 from
// here on, whatever the archive held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zip/archive_entry.h"

namespace zarvok {

// Puts the name of an entry with `flags` into `*utf8` (reused across
// entries). With flag bit 11 the stored bytes are the name; false when they
// are not valid UTF-8 (such a name is passed over as unsafe, and shown with
// those bytes as "\xNN"). Without the flag every byte from 0x80 up is its
// code page 437 character and bytes below stay as they are; always true.
bool DecodeEntryName(std::string_view stored, std::uint16_t flags, std::string* utf8);

// The same for an entry's name: UTF-8 by flag bit 11 or by a Unicode Path
// field, else code page 437.
bool DecodeEntryName(const ArchiveEntry& entry, std::string* utf8);

}  // namespace zarvok
