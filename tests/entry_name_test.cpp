#include "archive/entry_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvok {
namespace {

struct VerdictCase {
  std::string name;
  NameVerdict verdict;
};

TEST(EntryNameTest, NamesThatWouldLeaveTheOutputRootArePassedOver) {
  const VerdictCase cases[] = {
      {"sound/a/one.wav", NameVerdict::kSafe},
      {"one.wav", NameVerdict::kSafe},
      {"sound/..a/b..", NameVerdict::kSafe},
      {"sound/.../x.wav", NameVerdict::kSafe},
      {"sound/x:y.wav", NameVerdict::kSafe},
      {"", NameVerdict::kEmpty},
      {"/x.wav", NameVerdict::kAbsolute},
      {"\\x.wav", NameVerdict::kAbsolute},
      {"C:x.wav", NameVerdict::kDriveLetter},
      {"z:/x.wav", NameVerdict::kDriveLetter},
      {"../x.wav", NameVerdict::kParentComponent},
      {"sound/../../x.wav", NameVerdict::kParentComponent},
      {"sound\\..\\x.wav", NameVerdict::kParentComponent},
      {"sound/..", NameVerdict::kParentComponent},
      {"..", NameVerdict::kParentComponent},
      {std::string("sound/a\0.wav", 12), NameVerdict::kZeroByte},
  };
  for (const VerdictCase& c : cases) {
    EXPECT_EQ(CheckEntryName(c.name), c.verdict) << c.name;
  }
}

TEST(EntryNameTest, OutputNameEndsInV) {
  EXPECT_EQ(OutputName("sound/a/one.wav"), "sound/a/one.wav");
  EXPECT_EQ(OutputName("sound/a/one.abc"), "sound/a/one.abv");
  EXPECT_EQ(OutputName("x"), "v");
}

struct DirectoryCase {
  std::string name;
  std::string directory;
  std::vector<std::string> pieces;
};

TEST(EntryNameTest, DirectoryIsEverythingBeforeTheLastSlash) {
  const std::string long_piece(300, 'p');
  const DirectoryCase cases[] = {
      {"sound/a/b/one.wav", "sound/a/b", {"sound", "a", "b"}},
      {"one.wav", "", {}},
      {"s/" + std::string(254, 'n'), "s", {"s"}},
      {"s/" + std::string(255, 'n'), "s", {"s"}},
      {long_piece + "/x/" + long_piece + "/one.wav", long_piece + "/x/" + long_piece,
       {long_piece, "x", long_piece}},
      {"sound//x///one.wav", "sound//x//", {"sound", "x"}},
      {"sound\\a/one.wav", "sound\\a", {"sound\\a"}},
  };
  for (const DirectoryCase& c : cases) {
    std::string_view directory = EntryDirectory(c.name);
    EXPECT_EQ(directory, c.directory) << c.name;
    std::vector<std::string> pieces;
    for (std::string_view piece : DirectoryPieces(directory)) pieces.emplace_back(piece);
    EXPECT_EQ(pieces, c.pieces) << c.name;
  }
}

}  // namespace
}  // namespace zarvok
