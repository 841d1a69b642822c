#include "util/directory_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/path.h"

namespace zarvok {
namespace {

// "out" and the levels below it, as the platform joins them.
std::string Below(std::string_view levels) { return JoinPath("out", levels); }

TEST(DirectoryLevelsTest, SplitsAtSeparatorsLeavingOutEmptyPiecesAndDot) {
  struct Case {
    std::string relative;
    std::vector<std::string> names;
    std::vector<std::string> paths;  // of each level, below "out"
  };
  const Case cases[] = {
      {"a/b/c", {"a", "b", "c"}, {Below("a"), Below("a/b"), Below("a/b/c")}},
      {"a//b", {"a", "b"}, {Below("a"), Below("a/b")}},
      {"./a", {"a"}, {Below("a")}},
      {"a/./b/.", {"a", "b"}, {Below("a"), Below("a/b")}},
      {"a/b/", {"a", "b"}, {Below("a"), Below("a/b")}},
      {"/a", {"a"}, {Below("a")}},
      {"..", {".."}, {Below("..")}},  // not this walk's to refuse
      {"", {}, {}},
      {"/", {}, {}},
      {".", {}, {}},
#ifdef _WIN32
      {"a\\b\\c", {"a", "b", "c"}, {Below("a"), Below("a/b"), Below("a/b/c")}},
      {"a\\\\b/\\c\\", {"a", "b", "c"}, {Below("a"), Below("a/b"), Below("a/b/c")}},
      {".\\a", {"a"}, {Below("a")}},
#else
      {"a\\b", {"a\\b"}, {Below("a\\b")}},  // a name of its own here
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    std::vector<std::string> names;
    std::vector<std::string> paths;
    DirectoryLevels levels("out", c.relative);
    while (levels.Next()) {
      names.emplace_back(levels.name());
      paths.push_back(levels.path());
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(paths, c.paths);
    // When the walk is over, the path is as far as it went.
    EXPECT_EQ(levels.path(), c.paths.empty() ? Below("") : c.paths.back());
  }
}

TEST(DirectoryLevelsTest, WalkStopsAtTheFirstLevelNotEnteredAndNamesIt) {
  struct Case {
    std::string refused;  // the level that cannot be entered; "" for none
    bool reached;
    std::vector<std::string> entered;
    std::string failed_level;
  };
  const Case cases[] = {
      {"", true, {"a", "b", "c"}, "untouched"},
      {"a", false, {"a"}, Below("a")},
      {"b", false, {"a", "b"}, Below("a/b")},
      {"c", false, {"a", "b", "c"}, Below("a/b/c")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    std::vector<std::string> entered;
    std::string failed_level = "untouched";
    const bool reached =
        WalkDirectoryLevels("out", "a//b/./c/", &failed_level, [&](const DirectoryLevels& level) {
          entered.emplace_back(level.name());
          return level.name() != c.refused;
        });
    EXPECT_EQ(reached, c.reached);
    EXPECT_EQ(entered, c.entered);
    EXPECT_EQ(failed_level, c.failed_level);
    // Without a place for it, the failed level is only not named.
    EXPECT_EQ(WalkDirectoryLevels(
                  "out", "a//b/./c/", nullptr,
                  [&](const DirectoryLevels& level) { return level.name() != c.refused; }),
              c.reached);
  }
}

}  // namespace
}  // namespace zarvok
