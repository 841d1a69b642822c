#include "words/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/fake_disk.h"
#include "util/utf8.h"

namespace zarvok {
namespace {

TEST(ProgressLineTest, TextShowsEntriesBytesPercentageAndTimeLeft) {
  struct Case {
    Progress progress;
    const char* name;
    std::size_t width;
    std::string text;
  };
  const Case cases[] = {
      {{1, 2, 10, 2000, std::nullopt},
       "readme.txt",
       79,
       "1/2 entries  0.0/2.0 KiB  0%  readme.txt"},
      {{1234, 2400, 47'000'000, 598'000'000, 3.4},
       "sound/x.wav",
       79,
       "1,234/2,400 entries  44.8/570.3 MiB  7%  0:03 left  sound/x.wav"},
      {{5, 0, 500, 900, 4000}, "", 79, "5 entries  500/900 B  55%  1:06:40 left"},
      {{1, 1, 3ULL << 40, 3ULL << 40, 0}, "a", 79, "1/1 entry  3.0/3.0 TiB  100%  0:00 left  a"},
      // A long name is shortened in the middle, on whole characters, and
      // keeps within the width in characters.
      {{1, 9, 0, 10, std::nullopt},
       "sound/ünïcødé/ドラム.wav",
       37,
       "1/9 entries  0/10 B  0%  sou…/ドラム.wav"},
      {{1, 9, 0, 10, std::nullopt},
       "sound/ünïcødé/ドラム.wav",
       47,
       "1/9 entries  0/10 B  0%  sound/ünïcødé/ドラム.wav"},
      // On 40 columns less one: no room for the name, then the parts go
      // from the right.
      {{1234, 2400, 47'000'000, 598'000'000, 3.4},
       "sound/weapons/m16_reload.wav",
       39,
       "1,234/2,400 entries  44.8/570.3 MiB  7%"},
      {{1234, 2400, 47'000'000, 598'000'000, 3.4},
       "sound/weapons/m16_reload.wav",
       64,
       "1,234/2,400 entries  44.8/570.3 MiB  7%  0:03 left  sou…load.wav"},
      {{1234, 2400, 47'000'000, 598'000'000, 3.4}, "", 30, "1,234/2,400 entries"},
      {{1234, 2400, 47'000'000, 598'000'000, 3.4}, "x.wav", 12, "1,234/2,400…"},
      // A short name is shown whole where it fits, however little room is left.
      {{1, 2, 10, 2000, std::nullopt}, "a.wav", 37, "1/2 entries  0.0/2.0 KiB  0%  a.wav"},
  };
  for (const Case& c : cases) {
    const std::string text = ProgressText(c.progress, c.name, c.width);
    EXPECT_EQ(text, c.text);
    EXPECT_LE(CharacterCount(text), c.width);
  }
  // However narrow, never wider than the terminal.
  for (std::size_t width = 0; width < 90; ++width) {
    const Progress progress{1234, 2400, 47'000'000, 598'000'000, 3.4};
    EXPECT_LE(CharacterCount(ProgressText(progress, "sound/ünïcødé/ドラム.wav", width)), width);
  }
}

TEST(ProgressLineTest, TimeLeftFollowsThePaceOnceThereIsOne) {
  EXPECT_FALSE(SecondsLeft(0.5, 100, 1000));  // too early to tell
  EXPECT_FALSE(SecondsLeft(5, 0, 1000));      // nothing done yet
  EXPECT_DOUBLE_EQ(*SecondsLeft(2, 250, 1000), 6);
  EXPECT_DOUBLE_EQ(*SecondsLeft(2, 1000, 1000), 0);
}

// Redrawn a few times a second at most, however many entries pass; the
// first is always drawn.
TEST(ProgressLineTest, EntriesBetweenRedrawsDrawNothing) {
  testing::RecordingConsole console;
  const auto start = std::chrono::steady_clock::now();
  {
    ProgressLine line(console);
    constexpr int kEntries = 100000;
    for (int i = 1; i <= kEntries; ++i) line.EntryDone(i, kEntries, i * 10, kEntries * 10, "x");
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_GE(console.statuses.size(), 1U);
  EXPECT_LE(console.statuses.size(), 1 + static_cast<std::size_t>(elapsed.count() / 250) + 1);
  EXPECT_EQ(console.statuses.front(), "1/100,000 entries  0.0/976.6 KiB  0%  x");
}

}  // namespace
}  // namespace zarvok
