/*
 * Checks shell-style matching against whole entry names, and an EntryFilter that takes names by
 * include and exclude patterns. The matching test walks a table of pattern, name and expected
 * result. The filter test depends on order: Takes gets no separate tally, so the filter itself
 * remembers which patterns have matched, and Unmatched is asked once the names have gone through.
 */
#include "extract/name_pattern.h"

#include <gtest/gtest.h>

namespace zarvok {
namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(NamePatternTest, ShellPatternsMatchAcrossDirectories) {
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
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

TEST(NamePatternTest, FilterTakesIncludesLessExcludesAndNamesUnusedPatterns) {
  EntryFilter all;
  // Without include patterns a filter takes any name, and it has no pattern to report as unused.
  EXPECT_TRUE(all.Takes("anything"));
  EXPECT_TRUE(all.Unmatched().empty());

  EntryFilter filter({"sound/music/*", "x/*", "*.wav"}, {"*stereo*", "*.txt", "nothing*"});
  const std::pair<const char*, bool> names[] = {
      {"sound/music/mono.wav", true},   {"sound/music/stereo.wav", false},
      {"sound/music/notes.txt", false}, {"other/a.wav", true},
      {"other/a.ogg", false},
  };
  for (const auto& [name, taken] : names) EXPECT_EQ(filter.Takes(name), taken) << name;
  // An exclude counts as used once it has turned a name down, as "*.txt" does with notes.txt.
  EXPECT_EQ(filter.Unmatched(), (std::vector<std::string>{"x/*", "nothing*"}));
}

}  // namespace
}  // namespace zarvok
