#include "words/printable.h"

#include <gtest/gtest.h>

#include <string>

#include "names/entry_name_encoding.h"
#include "util/utf8.h"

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

}  // namespace
}  // namespace zarvok
