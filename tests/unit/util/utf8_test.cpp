/*
 * Checks that cutting a UTF-8 text at either end, or measuring it, never splits a multi-byte
 * sequence.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zarvok {
namespace {

// Cut on whole characters, counted as characters, never as bytes.
TEST(Utf8Test, HeadTailAndCountTakeWholeCharacters) {
  struct CutCase {
    std::string text;
    std::size_t characters;
    std::string head;
    std::string tail;
  };
  // Some literals are split after \x9e because the hex escape would otherwise take the following b
  // as another digit.
  const CutCase cases[] = {
      {"abcdef", 2, "ab", "ef"},
      {"abc", 5, "abc", "abc"},
      {"abc", 0, "", ""},
      {"", 3, "", ""},
      {"ünï", 2, "ün", "nï"},
      {"ドラム.wav", 2, "ドラ", "av"},
      {"ドラム", 1, "ド", "ム"},
      {"a\xf0\x9d\x84\x9e"
       "b",
       2, "a\xf0\x9d\x84\x9e",
       "\xf0\x9d\x84\x9e"
       "b"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Head(c.text, c.characters), c.head);
    EXPECT_EQ(Tail(c.text, c.characters), c.tail);
  }
  EXPECT_EQ(CharacterCount(""), 0U);
  EXPECT_EQ(CharacterCount("sound/x.wav"), 11U);
  // Seven letters, a slash and three kana: 11 characters in 21 bytes.
  EXPECT_EQ(CharacterCount("ünïcødé/ドラム"), 11U);
  EXPECT_EQ(CharacterCount("\xf0\x9d\x84\x9e…"), 2U);
}

}  // namespace
}  // namespace zarvok
