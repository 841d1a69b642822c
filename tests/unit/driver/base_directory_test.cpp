/*
 * Checks that BaseDirectoryOf cuts a path at the last separator it is given, and yields an empty
 * string where there is none.
 */
#include "driver/base_directory.h"

#include <gtest/gtest.h>

namespace zarvok {
namespace {

struct BaseCase {
  const char* executable;
  char separator;
  const char* base;
};

TEST(BaseDirectoryTest, PartBeforeTheLastSeparator) {
  // Only the given separator counts, so "C:/Tools/x.exe" with a backslash has no base. "/zarvok"
  // keeps its root "/", whereas "\x.exe" gives an empty base.
  const BaseCase cases[] = {
      {"/usr/local/bin/zarvok", '/', "/usr/local/bin"},
      {"/zarvok", '/', "/"},
      {"zarvok", '/', ""},
      {"", '/', ""},
      {"C:\\Tools\\Rip\\x.exe", '\\', "C:\\Tools\\Rip"},
      {"C:\\x.exe", '\\', "C:"},
      {"\\x.exe", '\\', ""},
      {"C:/Tools/x.exe", '\\', ""},
      {"D:\\a b\\%s\\x.exe", '\\', "D:\\a b\\%s"},
  };
  for (const BaseCase& c : cases) {
    EXPECT_EQ(BaseDirectoryOf(c.executable, c.separator), c.base) << c.executable;
  }
}

TEST(BaseDirectoryTest, LongPathsAreNotCut) {
  // The expected base is 1,001 characters long.
  std::string directory = "/" + std::string(1000, 'd');
  EXPECT_EQ(BaseDirectoryOf(directory + "/zarvok", '/'), directory);
}

}  // namespace
}  // namespace zarvok
