/*
 * Runs tables of names through the path helpers. One test cuts an entry name down to its directory
 * and splits that result into pieces; the other measures a path's root and takes its last name.
 * Some rows depend on the platform, since a backslash separates names only on Windows.
 */
#include "util/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvok {
namespace {

struct DirectoryCase {
  std::string name;
  // Only the last separator goes, so doubled ones before it stay: "sound//x///one.wav" gives
  // "sound//x//".
  std::string directory;
  // Empty pieces are left out, so that directory yields just "sound" and "x".
  std::vector<std::string> pieces;
};

TEST(EntryNameTest, DirectoryIsEverythingBeforeTheLastSlash) {
  const std::string long_piece(300, 'p');
  const DirectoryCase cases[] = {
      {"sound/a/b/one.wav", "sound/a/b", {"sound", "a", "b"}},
      {"one.wav", "", {}},
      {"s/" + std::string(254, 'n'), "s", {"s"}},
      {"s/" + std::string(255, 'n'), "s", {"s"}},
      {long_piece + "/x/" + long_piece + "/one.wav",
       long_piece + "/x/" + long_piece,
       {long_piece, "x", long_piece}},
      {"sound//x///one.wav", "sound//x//", {"sound", "x"}},
#ifdef _WIN32
      // Windows takes '\\' for a separator too: each side is a level of its own.
      {"sound\\a/one.wav", "sound\\a", {"sound", "a"}},
      {"link\\b.wav", "link", {"link"}},
      {"s\\\\x/\\y\\one.wav", "s\\\\x/\\y", {"s", "x", "y"}},
#else
      {"sound\\a/one.wav", "sound\\a", {"sound\\a"}},
      {"link\\b.wav", "", {}},
#endif
  };
  for (const DirectoryCase& c : cases) {
    std::string_view directory = EntryDirectory(c.name);
    EXPECT_EQ(directory, c.directory) << c.name;
    std::vector<std::string> pieces;
    for (std::string_view piece : DirectoryPieces(directory)) pieces.emplace_back(piece);
    EXPECT_EQ(pieces, c.pieces) << c.name;
  }
}

TEST(PathTest, RootAndFileNameParts) {
  struct Case {
    std::string path;
    // Characters up to and including the root's separator: 3 for "C:\out", but 2 for "C:x.wav",
    // which has none.
    std::size_t root;
    // Empty when the path ends in a separator.
    std::string file_name;
  };
  const Case cases[] = {
      {"out/nested", 0, "nested"},
      {"/abs/out", 1, "out"},
      {"loose/shot.wav", 0, "shot.wav"},
      {"shot.wav", 0, "shot.wav"},
      {"dir/", 0, ""},
#ifdef _WIN32
      {"C:\\out\\x.wav", 3, "x.wav"},
      {"C:x.wav", 2, "x.wav"},
      {"\\\\server\\share\\out", 15, "out"},
#else
      {"//abs", 2, "abs"},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RootLength(c.path), c.root) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.file_name) << c.path;
  }
}

}  // namespace
}  // namespace zarvok
