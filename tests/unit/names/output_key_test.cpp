/*
 * Checks two rules on the text of output names, without touching a file: which spellings OutputKey
 * must map to one key or keep apart, and which names HasShortNameShape must accept.
 */
#include "names/output_key.h"

#include <gtest/gtest.h>

#include "util/path.h"

namespace zarvok {
namespace {

// Spellings that reach the same file on this platform have one key.
TEST(OutputKeyTest, SpellingsOfOnePathShareAKey) {
  struct Case {
    const char* a;
    const char* b;
    bool same_everywhere;  // false: one file on Windows only
  };
  const Case cases[] = {
      {"a/./x.wav", "a/x.wav", true},
      {"sound//x/y.wav", "sound/x/y.wav", true},
      {"./a.wav", "a.wav", true},
      {"sound\\x.wav", "sound/x.wav", false},
      {"Sound/X.WAV", "sound/x.wav", false},
      {"Été/Été.wav", "été/été.wav", false},
      {"Ä/x.wav", "ä/x.wav", false},
  };
  for (const Case& c : cases) {
    // Off Windows the last four rows must give different keys, so folding too much fails here just
    // as folding too little does.
    const bool same = c.same_everywhere || kWindowsFileNames;
    EXPECT_EQ(OutputKey(c.a) == OutputKey(c.b), same) << c.a << " / " << c.b;
  }
}

TEST(OutputKeyTest, KeyIsTheLevelsJoinedBySlashes) {
  EXPECT_EQ(OutputKey("x.wav"), "x.wav");
  EXPECT_EQ(OutputKey("./s//v/"), "s/v");
  EXPECT_EQ(OutputKey("s/v"), "s/v");
  EXPECT_NE(OutputKey("a/b.wav"), OutputKey("a.b/wav"));
}

// The accepted names have a tilde, at most eight characters before the dot and at most three
// after: longso~1 has eight and passes, longname~1 has ten and fails.
TEST(OutputKeyTest, ShortNameShapeIsThatOfTheLastComponent) {
  const struct {
    const char* name;
    bool short_shape;
  } cases[] = {
      {"s/LONG~AXR.WAV", true}, {"s/longso~1.wav", true}, {"LONG~TX4", true},
      {"~1.w", true},           {"s/a~b.", true},         {"LONG~TX4/z.wav", false},
      {"s/long.wav", false},    {"s/longname~1", false},  {"s/long~1.wave", false},
      {"s/lo~1.a.b", false},    {".~1", false},           {"s/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasShortNameShape(c.name), c.short_shape) << c.name;
}

}  // namespace
}  // namespace zarvok
