#include "names/entry_name_encoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "names/entry_name.h"
#include "util/utf8.h"
#include "words/printable.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

constexpr std::uint16_t kUtf8 = zip::kFlagUtf8Name;

struct DecodeCase {
  std::string stored;
  std::uint16_t flags;
  bool decoded;
  std::string name;
};

TEST(EntryNameEncodingTest, NamesAreUtf8ByTheFlagAndCodePage437Without) {
  const DecodeCase cases[] = {
      {"sound/a/one.wav", 0, true, "sound/a/one.wav"},
      {"sound/a/one.wav", kUtf8, true, "sound/a/one.wav"},
      {"sound/caf\x82.wav", 0, true, "sound/café.wav"},
      {"\x80\x9e\xe1\xfd\xff", 0, true, "Ç₧ß²\u00a0"},
      {"sound/ünïcødé/ドラム.wav", kUtf8, true, "sound/ünïcødé/ドラム.wav"},
      {"sound/\xf0\x9d\x84\x9e.wav", kUtf8, true, "sound/\xf0\x9d\x84\x9e.wav"},
      // The same UTF-8 bytes without the flag are code page 437 characters.
      {"\xc3\xa9", 0, true, "├⌐"},
      // Flagged and not UTF-8: refused, and shown with the bytes escaped.
      {"sound/\x82.wav", kUtf8, false, "sound/\\x82.wav"},
      {"sound/\xc0\xaf..\xc0\xafx.wav", kUtf8, false, "sound/\\xc0\\xaf..\\xc0\\xafx.wav"},
      {"\xe0\x80\xaf", kUtf8, false, "\\xe0\\x80\\xaf"},
      {"\xed\xa0\x80", kUtf8, false, "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", kUtf8, false, "\\xf4\\x90\\x80\\x80"},
      {"x\xe3\x83", kUtf8, false, "x\\xe3\\x83"},
      {"\xf5\x80\x80\x80", kUtf8, false, "\\xf5\\x80\\x80\\x80"},
  };
  for (const DecodeCase& c : cases) {
    std::string name = "left from the entry before";
    EXPECT_EQ(DecodeEntryName(c.stored, c.flags, &name), c.decoded) << c.name;
    EXPECT_EQ(Printable(name), c.name);
    // The verdict on a refused name is made on its own bytes.
    if (!c.decoded) {
      EXPECT_EQ(name, c.stored);
    }
  }
}

TEST(EntryNameEncodingTest, OnlyWellFormedUtf8IsValid) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"\x7f", true},
      {"\xc2\x80", true},
      {"\xdf\xbf", true},
      {"\xe0\xa0\x80", true},
      {"\xed\x9f\xbf", true},
      {"\xee\x80\x80", true},
      {"\xef\xbf\xbf", true},
      {"\xf0\x90\x80\x80", true},
      {"\xf4\x8f\xbf\xbf", true},
      {"\x80", false},
      {"\xc1\xbf", false},
      {"\xc2", false},
      {"\xc2\x7f", false},
      {"\xe0\x9f\xbf", false},
      {"\xed\xbf\xbf", false},
      {"\xef\xbf", false},
      {"\xf0\x8f\xbf\xbf", false},
      {"\xf4\x90\x80\x80", false},
      {"\xf0\x90\x80\x7f", false},
      {"\xfe", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
  }
}

// Every byte from 0x80 up is a character of its own, none of them ASCII, so
// that no conversion makes a separator, a dot or a control character.
TEST(EntryNameEncodingTest, EveryCodePage437ByteBecomesItsOwnNonAsciiCharacter) {
  std::set<std::string> seen;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    std::string name;
    ASSERT_TRUE(DecodeEntryName(std::string(1, static_cast<char>(byte)), 0, &name));
    EXPECT_TRUE(IsValidUtf8(name)) << byte;
    EXPECT_GE(name.size(), 2U) << byte;
    for (char c : name) EXPECT_GE(static_cast<unsigned char>(c), 0x80) << byte;
    EXPECT_TRUE(seen.insert(name).second) << byte;
    EXPECT_EQ(CheckEntryName("sound/" + name + ".wav", NameRules::kWindows), NameVerdict::kSafe)
        << byte;
  }
}

}  // namespace
}  // namespace zarvok
