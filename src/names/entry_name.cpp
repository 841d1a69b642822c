/*
 * Decides whether a stored name may become a path under the output root, and derives the output
 * file's name from it. CheckEntryName runs its tests in a fixed order and returns the first
 * verdict that applies; the Windows rules only add tests after the portable ones. Tests that
 * concern a single path level go through AnyComponent, which splits at both kinds of slash
 * whatever the platform, so "..\x" is refused everywhere.
 */
#include "names/entry_name.h"

#include <array>

#include "util/path.h"
#include "util/utf8.h"

namespace zarvok {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True when some component between separators satisfies `test`.
template <typename Test>
bool AnyComponent(std::string_view name, Test test) {
  std::size_t start = 0;
  // The bound includes name.size(), so the empty component after a trailing separator is tested
  // too: "a/" gives "a" and then "".
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (test(name.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

// Windows also takes the superscript digits ¹ ² ³ as port numbers.
constexpr std::array<std::string_view, 30> kWindowsDeviceNames{
    "CON",       "PRN",       "AUX",  "NUL",       "CONIN$",    "CONOUT$",  "COM1", "COM2",
    "COM3",      "COM4",      "COM5", "COM6",      "COM7",      "COM8",     "COM9", "COM\u00b9",
    "COM\u00b2", "COM\u00b3", "LPT1", "LPT2",      "LPT3",      "LPT4",     "LPT5", "LPT6",
    "LPT7",      "LPT8",      "LPT9", "LPT\u00b9", "LPT\u00b2", "LPT\u00b3"};

// What a Windows name may not hold besides '/', '\' and ':'.
constexpr std::string_view kWindowsReservedCharacters = "<>\"|?*";
constexpr char kLastControlCharacter = 0x1F;

// `upper` must hold no lowercase ASCII letters. Other bytes compare exactly, which is enough for
// the superscript digits.
bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// A device name, alone or with an extension ("nul", "CON.wav", "con .wav").
bool IsWindowsDeviceName(std::string_view component) {
  // Cutting at the first dot makes "COM1.tar.gz" give "COM1"; with no dot, the whole component is
  // the stem.
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (std::string_view device : kWindowsDeviceNames) {
    if (EqualsIgnoringAsciiCase(stem, device)) return true;
  }
  return false;
}

bool HasWindowsReservedCharacter(std::string_view name) {
  for (char c : name) {
    // The lower bound matters where char is signed: bytes of multi-byte UTF-8 characters are
    // negative there and would otherwise pass for control characters. A zero byte has its own
    // verdict.
    if ((c > '\0' && c <= kLastControlCharacter) ||
        kWindowsReservedCharacters.find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// A lone "." counts as well, so "./a" passes the portable rules but not the Windows ones.
bool EndsInDotOrSpace(std::string_view component) {
  return !component.empty() && (component.back() == '.' || component.back() == ' ');
}

}  // namespace

NameRules PlatformNameRules() {
  return kWindowsFileNames ? NameRules::kWindows : NameRules::kPortable;
}

NameVerdict CheckEntryName(std::string_view name, NameRules rules) {
  // Comes first because the separator test below reads name[0].
  if (name.empty()) return NameVerdict::kEmpty;
  if (!IsValidUtf8(name)) return NameVerdict::kNotUtf8;
  if (name.find('\0') != std::string_view::npos) return NameVerdict::kZeroByte;
  if (IsSeparator(name[0])) return NameVerdict::kAbsolute;
  // Stands before the colon test, so "C:x" is a drive letter under both sets of rules, while
  // "ab:c" is refused only under the Windows ones.
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') {
    return NameVerdict::kDriveLetter;
  }
  if (AnyComponent(name, [](std::string_view c) { return c == ".."; })) {
    return NameVerdict::kParentComponent;
  }
  if (rules == NameRules::kWindows) {
    if (name.find(':') != std::string_view::npos) return NameVerdict::kColon;
    if (HasWindowsReservedCharacter(name)) return NameVerdict::kReservedCharacter;
    if (AnyComponent(name, IsWindowsDeviceName)) return NameVerdict::kDeviceName;
    if (AnyComponent(name, EndsInDotOrSpace)) return NameVerdict::kTrailingDotOrSpace;
  }
  return NameVerdict::kSafe;
}

std::string OutputName(std::string_view name) {
  // The last character, not the last byte: in UTF-8 it may take several, and
  // a byte left of it would make the name invalid.
  std::size_t last = name.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(name[last]) & 0xC0U) == 0x80U) --last;
  // For "aé", bytes 61 C3 A9, last moves from 2 back to 1, and the result is "av".
  std::string output(name.substr(0, last));
  output += 'v';
  return output;
}

}  // namespace zarvok
