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
    EXPECT_EQ(console.messages.size(), c.shown ? 1U : 0U);
    EXPECT_TRUE(console.reports.empty());
    EXPECT_TRUE(console.progress.empty());
  }
}

// Whoever double-clicks learns both ways to use the tool, in a plain box.
TEST(StartHelpTest, TheBoxSaysWhatTheToolDoesAndHowToUseIt) {
  testing::RecordingConsole console;
  ExplainWhenStartedAlone(console, true, true);
  ASSERT_EQ(console.messages.size(), 1U);
  const testing::RecordingConsole::Box& box = console.messages.front();
  EXPECT_EQ(box.caption, "Zarvok");
  EXPECT_EQ(box.style, MessageStyle::kPlain);
  for (const char* part : {".iwd archives into WAVE files",
                           "drop one or more .iwd files onto "
                           "zarvok.exe",
                           "console window", "zarvok.exe --help"}) {
    EXPECT_NE(box.text.find(part), std::string::npos) << part << "\n" << box.text;
  }
}

}  // namespace
}  // namespace zarvok
