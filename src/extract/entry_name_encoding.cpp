/*
 * Turns an entry's stored name into UTF-8. A name flagged as UTF-8 is copied and then validated
 * sequence by sequence; any other name is mapped byte by byte through the code page 437 table and
 * encoded afresh. Only the first path can fail.
 */
#include "extract/entry_name_encoding.h"

#include "zip/zip_format.h"

namespace zarvok {
namespace {

constexpr unsigned char kFirstNonAscii = 0x80;

// The characters of code page 437's bytes 0x80 to 0xFF: letters with
// accents, box drawing, Greek and mathematical signs.
constexpr char32_t kCodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

// Every character of the table lies below U+10000: two or three bytes.
void AppendUtf8(char32_t c, std::string* out) {
  // U+00FC is below 0x800 and gives C3 BC; U+2591 takes the other branch and gives E2 96 91. The
  // last byte is the same step for both.
  if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  }
  out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

}  // namespace

// Gives the length of the well-formed sequence that starts at i, or 0 if there is none. The caller
// must keep i below text.size(), since the lead byte is read unchecked.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = at(0);
  if (lead < kFirstNonAscii) return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // shorter forms of U+0000..U+07FF
    if (lead == 0xED) second_high = 0x9F;  // surrogate halves
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // shorter forms of U+0000..U+FFFF
    if (lead == 0xF4) second_high = 0x8F;  // past U+10FFFF
  } else {
    // A continuation byte (0x80 to 0xBF) cannot lead, 0xC0 and 0xC1 would only encode ASCII in a
    // longer form, and 0xF5 upwards lies past U+10FFFF.
    return 0;
  }
  // The length test comes first so that at(1) is not read past the end: E2 96 at the end of the
  // text has 2 bytes left where 3 are needed, and gives 0.
  if (text.size() - i < length || !InRange(at(1), second_low, second_high)) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!InRange(at(k), 0x80, 0xBF)) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// The output is cleared before the input is read, so `stored` must not be a view of *utf8.
bool DecodeEntryName(std::string_view stored, std::uint16_t flags, std::string* utf8) {
  utf8->clear();
  if ((flags & zip::kFlagUtf8Name) != 0) {
    // The bytes are copied even when they prove invalid: on false, the caller finds the stored
    // bytes unchanged in *utf8.
    utf8->assign(stored);
    return IsValidUtf8(stored);
  }
  for (char raw : stored) {
    const auto c = static_cast<unsigned char>(raw);
    if (c < kFirstNonAscii) {
      utf8->push_back(raw);
    } else {
      // Byte 0x81 becomes index 1 of the table, U+00FC. The table has 128 places for the 128 high
      // bytes, so the index stays in range and this path has no failure to return.
      AppendUtf8(kCodePage437High[c - kFirstNonAscii], utf8);
    }
  }
  return true;
}

bool DecodeEntryName(const ArchiveEntry& entry, std::string* utf8) {
  // The entry carries a yes or no instead of the flag word, so a word with just that bit is
  // rebuilt for the overload above.
  return DecodeEntryName(entry.name, entry.name_utf8 ? zip::kFlagUtf8Name : 0, utf8);
}

}  // namespace zarvok
