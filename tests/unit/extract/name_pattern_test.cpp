#include "extract/name_pattern.h"

#include <gtest/gtest.h>

namespace zarvok {
namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(NamePatternTest, ShellPatternsWithinAndAcrossDirectories) {
  const PatternCase cases[] = {
      {"sound/a/one.wav", "sound/a/one.wav", true},
      {"sound/a/*.wav", "sound/a/one.wav", true},
      {"sound/*.wav", "sound/a/one.wav", false},
      {"sound/*/one.wav", "sound/a/one.wav", true},
      {"sound/*/one.wav", "sound/a/b/one.wav", false},
      {"sound/**/one.wav", "sound/a/b/one.wav", true},
      {"sound/**", "sound/a/b/one.wav", true},
      {"**/shot*", "sound/weapons/rifle/shot_mono.wav", true},
      {"**.wav", "a/b/c.wav", true},
      {"*", "one.wav", true},
      {"*", "sound/one.wav", false},
      {"*mono*", "sound/x/tone_mono.wav", false},
      {"**mono**", "sound/x/tone_mono.wav", true},
      {"sound/?/one.wav", "sound/a/one.wav", true},
      {"sound?a/one.wav", "sound/a/one.wav", false},
      {"sound/[ab]/one.wav", "sound/b/one.wav", true},
      {"sound/[!ab]/one.wav", "sound/b/one.wav", false},
      {"sound/[^ab]/one.wav", "sound/c/one.wav", true},
      {"sound/[a-c]*", "sound/b2", true},
      {"sound/[a-c]*", "sound/d2", false},
      {"sound/[]x]", "sound/]", true},
      {"sound/[x", "sound/[x", true},
      {"sound[/]a", "sound/a", false},
      {"*.WAV", "one.wav", false},
      {"", "", true},
      {"", "x", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYd", false},
      {"**/a*/x", "q/a/b/a1/x", true},
      {"*/*/*", "a/b/c", true},
      {"*/*/*", "a/b/c/d", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

TEST(NamePatternTest, NoPatternsMeansEverything) {
  EXPECT_TRUE(MatchesAnyPattern({}, "anything"));
  EXPECT_TRUE(MatchesAnyPattern({"x/*", "sound/**"}, "sound/a/b.wav"));
  EXPECT_FALSE(MatchesAnyPattern({"x/*", "y/*"}, "sound/a/b.wav"));
}

}  // namespace
}  // namespace zarvok
