/*
 * Replays short lists of output names through PathConflicts and checks which earlier entry the
 * last one must wait for. Names are hashed first, and the same hashes serve for both Add and
 * Remove. Two paths meet when they are the same file or when one is a directory above the other;
 * sharing a parent directory is no conflict.
 */
#include "extract/path_conflicts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "util/path.h"

namespace zarvok {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> names;    // output names, entries 1, 2, ...
  // These numbers count from 1, like the entries, hence the index - 1 when their hashes are looked
  // up.
  std::vector<std::size_t> removed;  // entries whose lines are out before the last is added
  std::size_t after;                 // what the last entry waits for
};

TEST(PathConflictsTest, ALaterEntryWaitsForTheLatestEarlierOneItsPathMeets) {
  const std::vector<Case> cases = {
      {"unrelated files", {"a/x.wav", "a/y.wav", "b/x.wav"}, {}, 0},
      {"one file", {"a/x.wav", "b/y.wav", "a/x.wav"}, {}, 1},
      {"one file, spelled otherwise", {"a/./x.wav", "a//x.wav"}, {}, 1},
      {"the latest of three", {"a/x.wav", "a/x.wav", "a/x.wav"}, {}, 2},
      {"a file, then a directory of its name", {"s/v", "s/v/y.wav"}, {}, 1},
      {"a file, then deeper below it", {"d/v", "q.wav", "d/v/f/g.wav"}, {}, 1},
      {"a directory, then a file of its name", {"s/v/y.wav", "s/v/z.wav", "s/v"}, {}, 2},
      {"directories in common only", {"s/v/y.wav", "s/w/z.wav", "s/v/q.wav"}, {}, 0},
      {"a name that only begins alike", {"s/v", "s/vv/y.wav", "s/vw"}, {}, 0},
      {"out already", {"a/x.wav", "a/x.wav"}, {1}, 0},
      {"out already, a later one held", {"a/x.wav", "s/v", "a/x.wav", "s/v/x.wav"}, {1}, 2},
  };
  for (const Case& test : cases) {
    PathConflicts paths;
    std::vector<std::vector<std::size_t>> hashes;
    for (const std::string& name : test.names) hashes.push_back(PathConflicts::Hashes(name));
    std::size_t after = 0;
    for (std::size_t i = 0; i < test.names.size(); ++i) {
      // Removal waits until the other entries are in. In the last case entry 3 is added while
      // entry 1 still holds a/x.wav; entry 1 then goes, and s/v/x.wav must wait for entry 2, s/v.
      if (i + 1 == test.names.size()) {
        for (const std::size_t index : test.removed) paths.Remove(index, hashes[index - 1]);
      }
      // Each Add overwrites the result, so just the last entry's answer is compared. Zero means
      // that it waits for nothing.
      after = paths.Add(i + 1, hashes[i]);
    }
    EXPECT_EQ(after, test.after) << test.what;
  }
}

// On Windows names that differ in case or in '\\' are one path.
TEST(PathConflictsTest, PathsCompareAsThePlatformComparesThem) {
  PathConflicts paths;
  paths.Add(1, PathConflicts::Hashes("Sound/X.wav"));
  EXPECT_EQ(paths.Add(2, PathConflicts::Hashes("sound\\x.wav")), kWindowsFileNames ? 1U : 0U);
}

}  // namespace
}  // namespace zarvok
