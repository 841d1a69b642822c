#include "words/printable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "names/entry_name_encoding.h"
#include "util/utf8.h"
#include "words/entry_listing.h"
#include "words/fault_words.h"
#include "words/hex_digits.h"

namespace zarvok {
namespace {

TEST(PrintableTest, EveryEscapeReadsBackAsOneNameOnly) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"sound/a/one.wav", "sound/a/one.wav"},
      {"sound/ünï/ドラム.wav", "sound/ünï/ドラム.wav"},
      // A tab, and a backslash before a t: two names, two texts.
      {"a\tb.wav", "a\\tb.wav"},
      {"a\\tb.wav", "a\\\\tb.wav"},
      {"a\nb", "a\\nb"},
      {"a\\nb", "a\\\\nb"},
      {"sound\\x.wav", "sound\\\\x.wav"},
      {"\x1b[2J", "\\x1b[2J"},
      {"\\x1b[2J", "\\\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\r\x7f", "\\x0d\\x7f"},
      // Bytes that are no UTF-8 character, alone or cut short.
      {"bad\xc0\xaf.wav", "bad\\xc0\\xaf.wav"},
      {"x\xe3\x83", "x\\xe3\\x83"},
      {"\xff", "\\xff"},
      // The C1 controls: U+009B starts a control sequence in some terminals.
      {"a\xc2\x9b"
       "2Jb",
       "a\\xc2\\x9b2Jb"},
      {"\xc2\x80", "\\xc2\\x80"},
      {"\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},  // a no-break space and a (c) stay
  };
  for (const Case& c : cases) {
    const std::string shown = Printable(c.text);
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_TRUE(IsValidUtf8(shown)) << shown;
  }
}

// Bytes and checksums show in lower case with every digit, wherever they show.
TEST(PrintableTest, HexadecimalIsLowerCaseAndPaddedInEveryLine) {
  const struct {
    std::uint32_t value;
    int digits;
    const char* shown;
  } cases[] = {
      {0x0, 2, "00"},
      {0x1b, 2, "1b"},
      {0xff, 2, "ff"},
      {0xa, 8, "0000000a"},
      {0xdeadbeef, 8, "deadbeef"},
      {0xffffffff, 8, "ffffffff"},
  };
  for (const auto& c : cases) {
    std::string shown = "x";
    AppendHex(c.value, c.digits, &shown);
    EXPECT_EQ(shown, std::string("x") + c.shown) << c.shown;
  }
  EXPECT_EQ(CrcMismatchWords(0xDEADBEEF, 0xA),
            "CRC-32 mismatch (recorded deadbeef, computed 0000000a)");
  EXPECT_EQ(Printable("\xfe\x1f"), "\\xfe\\x1f");
  EXPECT_EQ(JsonString("\x1f\xfe"), "\"\\u001f\\\\xfe\"");
}

}  // namespace
}  // namespace zarvok
