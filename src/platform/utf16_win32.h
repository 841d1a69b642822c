// UTF-8, the tool's own text, and UTF-16, the text of the Windows calls: the
// conversions at the seam to the system.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// The UTF-16 form of `utf8`. An invalid sequence becomes U+FFFD; the tool's
// own names never hold one, as the name rules refuse them first.
std::wstring Utf8ToWide(std::string_view utf8);

// The UTF-8 form of `wide`. An unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

}  // namespace zarvok
