#include "driver/start_help.h"

#include <gtest/gtest.h>

#include "support/fake_disk.h"

namespace zarvok {
namespace {

TEST(StartHelpTest, OnlyADoubleClickGetsTheBox) {
  struct Case {
    bool no_arguments;
    bool owns_console;
    bool shown;
  };
  const Case cases[] = {
      {true, true, true},
      {true, false, false},  // started from a console window: the hint on standard error
      {false, true, false},  // archives dropped onto it
      {false, false, false},
  };
  for (const Case& c : cases) {
    testing::RecordingConsole console;
    EXPECT_EQ(ExplainWhenStartedAlone(console, c.no_arguments, c.owns_console), c.shown);
    ASSERT_EQ(console.messages.size(), c.shown ? 1U : 0U);
    // A plain box: no warning icon for a user who only double-clicked.
    if (c.shown) {
      EXPECT_EQ(console.messages.front().caption, "Zarvok");
      EXPECT_EQ(console.messages.front().style, MessageStyle::kPlain);
    }
    EXPECT_TRUE(console.reports.empty());
    EXPECT_TRUE(console.progress.empty());
  }
}

}  // namespace
}  // namespace zarvok
