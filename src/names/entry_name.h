// The rules that turn an entry's stored name into a place under the output root.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

enum class NameVerdict {
  kSafe,
  kEmpty,
  kNotUtf8,          // flagged UTF-8, and it is not
  kAbsolute,         // begins with '/' or '\'
  kDriveLetter,      // begins with a letter and ':'
  kParentComponent,  // a ".." between separators
  kZeroByte,
  kColon,               // Windows: an alternate data stream
  kDeviceName,          // Windows: a component such as CON or lpt1.wav
  kReservedCharacter,   // Windows: one of < > " | ? * or a control character
  kTrailingDotOrSpace,  // Windows: a component ending in '.' or ' ', which it drops
};

enum class NameRules {
  kPortable,  // what leads out of the output root anywhere
  kWindows,   // and what Windows refuses or turns into something else
};

// The rules of the platform the tool was built for.
NameRules PlatformNameRules();

// Whether the name (UTF-8, as DecodeEntryName gives it) may be written under
// the output root, and if not, why.
NameVerdict CheckEntryName(std::string_view name, NameRules rules);

// The name with its last character replaced by 'v'; `name` must not be empty.
std::string OutputName(std::string_view name);

}  // namespace zarvok
