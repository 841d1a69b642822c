/*
 * Tests the pattern matcher and the entry filter from several sides. Tables pin down single rules,
 * first for ASCII and then for UTF-8 characters; a random test compares MatchesPattern with
 * Meaning, a slow recursive matcher that is simple enough to check by reading; and very long
 * inputs show that the fast one stays usable. The filter test keeps its counts in PatternMatches
 * objects outside the filter, so its later checks build on the tallies gathered before them.
 */
#include "names/name_pattern.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zarvok {
namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(NamePatternTest, ShellPatternsMatchAcrossDirectories) {
  // A first fit may have to be given up. In "*ab" against "aab" the star first takes nothing and
  // "b" fails on the second "a"; it then takes one "a" and the rest fits. "*a?c" fits the first
  // "abc" of "abcabc" but leaves three characters over, so the star must take those three. A
  // hyphen last in a set, as in "[a-]", is a plain member.
  const PatternCase cases[] = {
      {"sound/a/one.wav", "sound/a/one.wav", true},
      {"sound/a/*.wav", "sound/a/one.wav", true},
      {"sound/*.wav", "sound/a/one.wav", true},
      {"sound/*/one.wav", "sound/a/one.wav", true},
      {"sound/*/one.wav", "sound/a/b/one.wav", true},
      {"sound/**/one.wav", "sound/a/b/one.wav", true},
      {"sound/**", "sound/a/b/one.wav", true},
      {"**/shot*", "sound/weapons/rifle/shot_mono.wav", true},
      {"**.wav", "a/b/c.wav", true},
      {"*", "one.wav", true},
      {"*", "sound/one.wav", true},
      {"*mono*", "sound/x/tone_mono.wav", true},
      {"**mono**", "sound/x/tone_mono.wav", true},
      {"sound/?/one.wav", "sound/a/one.wav", true},
      {"sound?a/one.wav", "sound/a/one.wav", true},
      {"sound/[ab]/one.wav", "sound/b/one.wav", true},
      {"sound/[!ab]/one.wav", "sound/b/one.wav", false},
      {"sound/[^ab]/one.wav", "sound/c/one.wav", true},
      {"sound/[a-c]*", "sound/b2", true},
      {"sound/[a-c]*", "sound/d2", false},
      {"sound/[]x]", "sound/]", true},
      {"sound/[x", "sound/[x", true},
      {"sound[/]a", "sound/a", true},
      {"*.WAV", "one.wav", false},
      {"", "", true},
      {"", "x", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYd", false},
      {"**/a*/x", "q/a/b/a1/x", true},
      {"*/*/*", "a/b/c", true},
      {"*/*/*", "a/b/c/d", true},
      {"*/*/*", "a/b", false},
      {"*.wav", "sound/x/a.wav", true},
      {"*.wav", "sound/x/a.wav.txt", false},
      {"sound/vox/*", "sound/vox/a/b.wav", true},
      {"sound/vox/*", "sound/voxx/a", false},
      {"s*a*b*c", "s/a/b/c", true},
      // The last star gives back what it took when what follows fails later.
      {"*ab", "aab", true},
      {"*a?c", "abcabc", true},
      {"*[ab]c", "xacbc", true},
      {"*[!/]x", "a/x/yx", true},
      {"*[!/]x", "a/x//x", false},
      {"a*[b-c]", "a", false},
      {"*[x", "a[x", true},
      {"**?", "", false},
      {"?**", "a", true},
      {"a**b**", "ab", true},
      {"sound/[a-]", "sound/-", true},
      {"sound/[a-]", "sound/b", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

// Names are UTF-8: "é" is two bytes and one character.
TEST(NamePatternTest, ElementsTakeCharactersNotBytes) {
  // Ranges compare code points: "É" (U+00C9) lies between "a" (U+0061) and "ÿ" (U+00FF). A lone
  // \xc3 is a character of its own, so neither as a literal nor in a set does it match the first
  // byte of "é".
  const PatternCase cases[] = {
      {"sound/?.wav", "sound/é.wav", true},
      {"sound/??.wav", "sound/é.wav", false},
      {"sound/?.wav", "sound/€.wav", true},
      {"sound/?.wav", "sound/\U0001f50a.wav", true},
      {"sound/???.wav", "sound/\U0001f50a.wav", false},
      {"sound/[é].wav", "sound/é.wav", true},
      {"sound/[é]", "sound/\xc3", false},
      {"sound/[!é].wav", "sound/é.wav", false},
      {"sound/[!é].wav", "sound/e.wav", true},
      {"sound/[à-ÿ]", "sound/é", true},
      {"sound/[à-ÿ]", "sound/€", false},
      {"sound/[a-ÿ]", "sound/É", true},
      {"sound/[é-]", "sound/-", true},
      {"sound/é", "sound/é", true},
      {"sound/é", "sound/è", false},
      {"*é?", "ééé", true},
      {"*?é", "aé", true},
      {"*[é]x", "ééyéx", true},
      // A star gives back whole characters, never the half of one.
      {"*[!é]x", "éx", false},
      {"*\xa9", "é", false},
      // A byte that starts no UTF-8 character is a character of its own.
      {"sound/?", "sound/\xc3", true},
      {"sound/??", "sound/\xc3", false},
      {"sound/?", "sound/\xff", true},
      {"sound/??", "sound/\xc3(", true},
      {"sound/\xc3", "sound/\xc3", true},
      {"sound/\xc3", "sound/é", false},
      {"sound/[\xc3]*", "sound/é", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

TEST(NamePatternTest, FilterTakesIncludesLessExcludesAndNamesUnusedPatterns) {
  // The filter is const: what matched is recorded in the PatternMatches passed to Takes, so one
  // filter can serve several separate tallies.
  const EntryFilter all;
  PatternMatches none;
  EXPECT_TRUE(all.Takes("anything", &none));
  EXPECT_TRUE(all.Unmatched(none).empty());

  const EntryFilter filter({"sound/music/*", "x/*", "*.wav"}, {"*stereo*", "*.txt", "nothing*"});
  const std::pair<const char*, bool> names[] = {
      {"sound/music/mono.wav", true},   {"sound/music/stereo.wav", false},
      {"sound/music/notes.txt", false}, {"other/a.wav", true},
      {"other/a.ogg", false},
  };
  PatternMatches matches;
  for (const auto& [name, taken] : names) EXPECT_EQ(filter.Takes(name, &matches), taken) << name;
  EXPECT_EQ(filter.Unmatched(matches), (std::vector<std::string>{"x/*", "nothing*"}));
  // "nothing*" is missing here because it is an exclude.
  EXPECT_EQ(filter.UnmatchedIncludes(matches), std::vector<std::string>{"x/*"});
  // Includes first, then excludes: how many names each matched.
  const std::uint64_t counts[] = {3, 0, 3, 1, 1, 0};
  for (std::size_t i = 0; i < std::size(counts); ++i) EXPECT_EQ(matches.Of(i), counts[i]) << i;

  // Counted apart per archive, then summed: a pattern matched in any counts.
  PatternMatches first;
  PatternMatches second;
  EXPECT_TRUE(filter.Takes("x/a.wav", &second));
  EXPECT_FALSE(filter.Takes("x/b.txt", &second));
  // No name was counted in first, so adding to it must also work from a blank tally.
  first += second;
  EXPECT_EQ(filter.Unmatched(first),
            (std::vector<std::string>{"sound/music/*", "*stereo*", "nothing*"}));
  matches += first;
  EXPECT_EQ(filter.Unmatched(matches), std::vector<std::string>{"nothing*"});
  EXPECT_EQ(matches.Of(1), 2U);
  EXPECT_EQ(matches.Of(2), 4U);
  EXPECT_EQ(matches.Of(4), 2U);
}

// The length of the first character of a string made of "a", "b", "/" and
// "é" (two bytes).
std::size_t FirstLength(std::string_view text) { return text.starts_with("é") ? 2 : 1; }

// What the matcher must agree with: the pattern's meaning, written out
// recursively (exponential, so only for short strings).
bool Meaning(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    // The star tries each length from nothing up to the whole rest of the name, stepping by whole
    // characters so that "é" is never split. The return at the end of the name comes before the
    // step, which therefore always has a character to measure.
    for (std::size_t k = 0;; k += FirstLength(name.substr(k))) {
      if (Meaning(pattern.substr(1), name.substr(k))) return true;
      if (k == name.size()) return false;
    }
  }
  if (name.empty()) return false;
  const std::string_view first = name.substr(0, FirstLength(name));
  const std::string_view rest = name.substr(first.size());
  // The sets must be tried before the literal case, which would take "[" for an ordinary
  // character. Just these three sets are understood, so a new one among the test's pieces needs a
  // branch here too.
  if (pattern.starts_with("[!a]")) return first != "a" && Meaning(pattern.substr(4), rest);
  if (pattern.starts_with("[ab]")) {
    return (first == "a" || first == "b") && Meaning(pattern.substr(4), rest);
  }
  if (pattern.starts_with("[bé]")) {
    // Five bytes are skipped, not four, because "é" takes two.
    return (first == "b" || first == "é") && Meaning(pattern.substr(5), rest);
  }
  if (pattern[0] == '?') return Meaning(pattern.substr(1), rest);
  const std::size_t literal = FirstLength(pattern);
  return pattern.substr(0, literal) == first && Meaning(pattern.substr(literal), rest);
}

TEST(NamePatternTest, AgreesWithThePatternsMeaningOnEveryShortCase) {
  const std::string_view pieces[] = {"a", "b", "/", "*", "?", "[ab]", "[!a]", "é", "[bé]"};
  const std::string_view letters[] = {"a", "b", "/", "é"};
  // A fixed seed gives the same cases on each run, so a failure can be repeated.
  std::uint32_t state = 12345;
  const auto next = [&state](std::size_t below) {
    state = state * 1103515245U + 12345U;
    // The low bits of a generator that wraps at a power of two repeat after short cycles, so the
    // upper 16 are used.
    return (state >> 16) % below;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string pattern;
    // At most six pieces here and eight letters below keep the exponential Meaning quick. Either
    // string can also come out empty.
    for (std::size_t i = next(7); i > 0; --i) pattern += pieces[next(std::size(pieces))];
    std::string name;
    for (std::size_t i = next(9); i > 0; --i) name += letters[next(std::size(letters))];
    ASSERT_EQ(MatchesPattern(pattern, name), Meaning(pattern, name)) << pattern << " ~ " << name;
  }
}

// A pattern of 120,000 characters and a name near the longest ZIP allows
// (65,535 bytes): a table of pattern by name positions would take 7.8 GB.
TEST(NamePatternTest, LongPatternsAgainstLongNamesNeedNoTableOfPositions) {
  std::string pattern;
  for (int i = 0; i < 60000; ++i) pattern += "?*";
  const std::string name(65000, 'a');
  EXPECT_TRUE(MatchesPattern(pattern, name));
  // Each "?" needs a character of its own, so 60,000 of them fail on a name of 59,999.
  EXPECT_FALSE(MatchesPattern(pattern, name.substr(0, 59999)));
  const std::string ending = std::string(5000, 'b') + std::string(60000, 'a');
  // The star has to take exactly the 5,000 "b"s, which leaves 60,000 "a"s for the literals.
  EXPECT_TRUE(MatchesPattern("*" + std::string(60000, 'a'), ending));
  // The mismatch comes only after 60,000 equal characters, and no star stands before it to try
  // another split.
  EXPECT_FALSE(MatchesPattern(std::string(60000, 'a') + "b*", name));
}

}  // namespace
}  // namespace zarvok
