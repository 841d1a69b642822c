#include "util/case_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace zarvok {
namespace {

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0U | (c >> 6));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0U | (c >> 12));
    out += static_cast<char>(0x80U | ((c >> 6) & 0x3FU));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  } else {
    out += static_cast<char>(0xF0U | (c >> 18));
    out += static_cast<char>(0x80U | ((c >> 12) & 0x3FU));
    out += static_cast<char>(0x80U | ((c >> 6) & 0x3FU));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  }
  return out;
}

// Spellings NTFS takes for one name (both upper-case to one), across scripts
// and the table's kinds of ranges: runs, every other character, lone pairs.
TEST(CaseFoldTest, SpellingsThatWindowsTakesForOneFoldToOne) {
  const char* const groups[][3] = {
      {"SOUND/X.WAV", "sound/x.wav", "Sound/x.Wav"},
      {"Été.wav", "été.wav", "ÉTÉ.WAV"},
      {"Ä/x.wav", "ä/x.wav", "ä/X.wav"},
      {"ĀĂĄ", "āăą", "Āăą"},           // every other character
      {"ΣΟΦΟΣ", "σοφος", "σοφοσ"},     // final sigma upper-cases to Σ too
      {"µ", "μ", "Μ"},                 // the micro sign upper-cases to Μ
      {"I", "i", "ı"},                 // dotless i upper-cases to I
      {"S", "s", "ſ"},                 // long s upper-cases to S
      {"Ǆ", "ǅ", "ǆ"},                 // title case
      {"МОСКВА", "москва", "Москва"},  // Cyrillic
      {"ԱՐԵՎ", "արեվ", "Արեվ"},        // Armenian
      {"ᾈ", "ᾀ", "ᾀ"},                 // Greek with ypogegrammeni
      {"ＡＢＣ", "ａｂｃ", "Ａｂｃ"},  // fullwidth
      {"Ⓐ", "ⓐ", "ⓐ"},                 // circled letters
      {"ẞ", "ß", "ß"},
  };
  for (const auto& group : groups) {
    const std::string key = FoldCaseLikeWindows(group[0]);
    EXPECT_EQ(FoldCaseLikeWindows(group[1]), key) << group[0] << " / " << group[1];
    EXPECT_EQ(FoldCaseLikeWindows(group[2]), key) << group[0] << " / " << group[2];
  }
}

// What stays apart: NTFS upper-cases İ to itself and folds no character
// beyond the Basic Multilingual Plane; bytes that are not UTF-8 are kept.
TEST(CaseFoldTest, OtherNamesAndInvalidBytesStayAsTheyAre) {
  EXPECT_NE(FoldCaseLikeWindows("İ"), FoldCaseLikeWindows("i"));
  EXPECT_NE(FoldCaseLikeWindows("𐐀"), FoldCaseLikeWindows("𐐨"));  // Deseret
  EXPECT_NE(FoldCaseLikeWindows("é"), FoldCaseLikeWindows("e"));
  for (const std::string& bytes : {
           std::string("\xC1\x81"),      // an overlong 'A'
           std::string("\xC3"),          // cut short
           std::string("\xC3\x28"),      // not a continuation
           std::string("\xED\xA0\x80"),  // a surrogate
           std::string("\xF4\x90\x80\x80"),
           std::string("\xFF\xC9"),
       }) {
    EXPECT_EQ(FoldCaseLikeWindows(bytes), bytes);
  }
  // Around bytes kept as they are, characters still fold.
  EXPECT_EQ(FoldCaseLikeWindows("\xC3\xC3\x89\x80Z"), FoldCaseLikeWindows("\xC3\xC3\xA9\x80z"));
  EXPECT_EQ(FoldCaseLikeWindows("\xC3\xC3\x89\x80Z"), "\xC3\xC3\xA9\x80z");
  EXPECT_EQ(FoldCaseLikeWindows(std::string("a\0B", 3)), std::string("a\0b", 3));
}

// One spelling per group: folding a folded name changes nothing, for every
// character there is.
TEST(CaseFoldTest, FoldingIsStableForEveryCharacter) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string once = FoldCaseLikeWindows(Utf8(c));
    ASSERT_EQ(FoldCaseLikeWindows(once), once) << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace zarvok
