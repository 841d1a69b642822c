#include "pool/path_conflicts.h"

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
      if (i + 1 == test.names.size()) {
        for (const std::size_t index : test.removed) paths.Remove(index, hashes[index - 1]);
      }
      after = paths.Add(i + 1, hashes[i]);
    }
    EXPECT_EQ(after, test.after) << test.what;
  }
}

// The folder's hash, which WorkQueue numbers folders by, is one for the
// files of one folder however it is spelled, and only for them; the root's
// for a file there and for an entry that has no hashes.
TEST(PathConflictsTest, FilesOfOneFolderShareItsHash) {
  enum class Same { kEverywhere, kOnWindows, kNever };
  const struct {
    const char* a;
    const char* b;
    Same same;
  } cases[] = {
      {"a/x.wav", "a/y.wav", Same::kEverywhere},
      {"a/./x.wav", "a//y.wav", Same::kEverywhere},
      {"./x.wav", "y.wav", Same::kEverywhere},
      {"sound//x/y.wav", "sound/x/z.wav", Same::kEverywhere},
      {"s/LONG~1.WAV", "s/x.wav", Same::kEverywhere},
      {"LONG~1", "x.wav", Same::kEverywhere},
      {"Sound/x.wav", "sound/y.wav", Same::kOnWindows},
      {"sound\\x.wav", "sound/y.wav", Same::kOnWindows},
      {"Été/x.wav", "été/y.wav", Same::kOnWindows},
      {"a/x.wav", "b/x.wav", Same::kNever},
      {"s/v/y.wav", "s/y.wav", Same::kNever},
      {"s/v", "s/v/y.wav", Same::kNever},
      {"x.wav", "a/x.wav", Same::kNever},
      {"a.b/wav", "a/b.wav", Same::kNever},
  };
  for (const auto& c : cases) {
    const bool same =
        c.same == Same::kEverywhere || (c.same == Same::kOnWindows && kWindowsFileNames);
    EXPECT_EQ(PathConflicts::Folder(PathConflicts::Hashes(c.a)) ==
                  PathConflicts::Folder(PathConflicts::Hashes(c.b)),
              same)
        << c.a << " / " << c.b;
  }
  EXPECT_EQ(PathConflicts::Folder({}), PathConflicts::Folder(PathConflicts::Hashes("x.wav")));
}

// On Windows names that differ in case or in '\\' are one path.
TEST(PathConflictsTest, PathsCompareAsThePlatformComparesThem) {
  PathConflicts paths;
  paths.Add(1, PathConflicts::Hashes("Sound/X.wav"));
  EXPECT_EQ(paths.Add(2, PathConflicts::Hashes("sound\\x.wav")), kWindowsFileNames ? 1U : 0U);
}

// On Windows a name of the short (8.3) shape may reach any file of its
// folder: it and the other entries there wait for each other in archive
// order, as at -j 1. Elsewhere such a name is a name like any other.
TEST(PathConflictsTest, AShortNameShapeAndItsFolderWaitForEachOtherOnWindows) {
  const std::vector<Case> cases = {
      {"after the file it may stand for", {"s/longsoundname.wav", "s/LONG~AXR.WAV"}, {}, 1},
      {"before the file it may stand for", {"s/LONG~AXR.WAV", "s/longsoundname.wav"}, {}, 1},
      {"after the latest of its folder", {"s/a.wav", "s/b.wav", "t/c.wav", "s/LONG~1.WAV"}, {}, 2},
      {"in the root", {"a.wav", "b/c.wav", "LONG~1"}, {}, 2},
      {"an entry deeper in its folder", {"s/d/e.wav", "t/f.wav", "s/x~1.w"}, {}, 1},
      {"a later one deeper in its folder", {"s/x~1.w", "s/d/e.wav"}, {}, 0},
      {"a later one of another folder", {"s/LONG~AXR.WAV", "t/longsoundname.wav"}, {}, 0},
      {"out already", {"s/LONG~AXR.WAV", "s/longsoundname.wav"}, {1}, 0},
      {"a base too long for the shape", {"s/a.wav", "s/longname~1.wav"}, {}, 0},
      {"an extension too long for the shape", {"s/a.wav", "s/long~1.wave"}, {}, 0},
  };
  for (const Case& test : cases) {
    PathConflicts paths;
    std::vector<std::vector<std::size_t>> hashes;
    for (const std::string& name : test.names) hashes.push_back(PathConflicts::Hashes(name));
    std::size_t after = 0;
    for (std::size_t i = 0; i < test.names.size(); ++i) {
      if (i + 1 == test.names.size()) {
        for (const std::size_t index : test.removed) paths.Remove(index, hashes[index - 1]);
      }
      after = paths.Add(i + 1, hashes[i]);
    }
    EXPECT_EQ(after, kWindowsFileNames ? test.after : 0U) << test.what;
  }
}

}  // namespace
}  // namespace zarvok
