// Names as the ZIP format spells them without flag bit 11: in code page 437,
// the character set of the DOS machines the format began on.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// Appends `stored` to `utf8` with every byte from 0x80 up as its code page
// 437 character in UTF-8; bytes below stay as they are.
void AppendCodePage437(std::string_view stored, std::string* utf8);

}  // namespace zarvok
