// The rules that each build applies to its own file system.
#include <gtest/gtest.h>

#include "driver/base_directory.h"
#include "names/entry_name.h"
#include "util/path.h"
#include "words/printable.h"

namespace zarvok {
namespace {

TEST(PlatformRulesTest, EachBuildUsesItsOwnNameRulesAndSeparator) {
#ifdef _WIN32
  EXPECT_EQ(PlatformNameRules(), NameRules::kWindows);
  EXPECT_EQ(JoinPath("C:\\out", "a.wav"), "C:\\out\\a.wav");
  EXPECT_EQ(FileNamePart("loose\\shot.wav"), "shot.wav");
  EXPECT_EQ(BaseDirectoryOf("C:\\Tools\\Rip\\x.exe", kPathSeparator), "C:\\Tools\\Rip");
  EXPECT_EQ(BaseDirectoryOf("C:\\x.exe", kPathSeparator), "C:");
  EXPECT_EQ(JoinPath("C:", "sound/a.wav"), "C:\\sound/a.wav");
  // A path's separators stay as they are where they are separators.
  EXPECT_EQ(PrintablePath("C:\\sub\\a\tb.iwd"), "C:\\sub\\a\\tb.iwd");
#else
  EXPECT_EQ(PlatformNameRules(), NameRules::kPortable);
  EXPECT_EQ(JoinPath("out", "a.wav"), "out/a.wav");
  // A backslash is a character of a Linux file name, not a separator.
  EXPECT_EQ(FileNamePart("loose\\shot.wav"), "loose\\shot.wav");
  EXPECT_EQ(BaseDirectoryOf("/opt/zarvok/zarvok", kPathSeparator), "/opt/zarvok");
  EXPECT_EQ(BaseDirectoryOf("/zarvok", kPathSeparator), "/");
  EXPECT_EQ(JoinPath("/", "sound/a.wav"), "/sound/a.wav");
  EXPECT_EQ(PrintablePath("sub/a\\b\tc.iwd"), "sub/a\\\\b\\tc.iwd");
#endif
  EXPECT_EQ(JoinPath("", "sound/a.wav"), "sound/a.wav");
}

}  // namespace
}  // namespace zarvok
