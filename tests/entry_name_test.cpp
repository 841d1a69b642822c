/*
 * Pins the name rules that decide whether and where an entry is written, as tables of names with
 * expected answers. The tables cover the verdict on a raw name under two rule sets, the directory
 * part of a name and the pieces of that directory. The last two are checked as a chain, since
 * DirectoryPieces is given what EntryDirectory returned.
 */
#include "archive/entry_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvok {
namespace {

// One raw name with the verdict expected under each rule set; the two differ just where Windows
// alone gives the name a special meaning.
struct VerdictCase {
  std::string name;
  NameVerdict portable;
  NameVerdict windows;
};

TEST(EntryNameTest, NamesThatWouldLeaveTheOutputRootArePassedOver) {
  using V = NameVerdict;
  // Both slashes separate components here, so a ".." between backslashes is caught too. The
  // zero-byte name passes its length, 12, because a plain literal would end at "sound/a". Device
  // names count up to the first dot and in either case: "lpt9.tar.wav" is refused, "lpt10.wav" is
  // not.
  const VerdictCase cases[] = {
      {"sound/a/one.wav", V::kSafe, V::kSafe},
      {"one.wav", V::kSafe, V::kSafe},
      {"sound/..a/b..", V::kSafe, V::kSafe},
      {"sound/.../x.wav", V::kSafe, V::kSafe},
      {"", V::kEmpty, V::kEmpty},
      {"/x.wav", V::kAbsolute, V::kAbsolute},
      {"\\x.wav", V::kAbsolute, V::kAbsolute},
      {"C:x.wav", V::kDriveLetter, V::kDriveLetter},
      {"z:/x.wav", V::kDriveLetter, V::kDriveLetter},
      {"../x.wav", V::kParentComponent, V::kParentComponent},
      {"sound/../../x.wav", V::kParentComponent, V::kParentComponent},
      {"sound\\..\\x.wav", V::kParentComponent, V::kParentComponent},
      {"sound/..", V::kParentComponent, V::kParentComponent},
      {"..", V::kParentComponent, V::kParentComponent},
      {std::string("sound/a\0.wav", 12), V::kZeroByte, V::kZeroByte},
      // What only a Windows file system turns into something else.
      {"sound/x.wav:stream", V::kSafe, V::kColon},
      {"sound/x:y.wav", V::kSafe, V::kColon},
      {"sound/CON", V::kSafe, V::kDeviceName},
      {"sound/con.wav", V::kSafe, V::kDeviceName},
      {"Nul/x.wav", V::kSafe, V::kDeviceName},
      {"sound/lpt9.tar.wav", V::kSafe, V::kDeviceName},
      {"sound\\aux\\x.wav", V::kSafe, V::kDeviceName},
      {"sound/com1.wav", V::kSafe, V::kDeviceName},
      {"sound/com0.wav", V::kSafe, V::kSafe},
      {"sound/console.wav", V::kSafe, V::kSafe},
      {"sound/lpt10.wav", V::kSafe, V::kSafe},
      {"sound/xcon.wav", V::kSafe, V::kSafe},
  };
  for (const VerdictCase& c : cases) {
    EXPECT_EQ(CheckEntryName(c.name, NameRules::kPortable), c.portable) << c.name;
    EXPECT_EQ(CheckEntryName(c.name, NameRules::kWindows), c.windows) << c.name;
  }
}

// Only the last character is replaced: ".abc" becomes ".abv", ".wav" stays as it is, and "x"
// leaves just "v".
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
      {long_piece + "/x/" + long_piece + "/one.wav",
       long_piece + "/x/" + long_piece,
       {long_piece, "x", long_piece}},
      {"sound//x///one.wav", "sound//x//", {"sound", "x"}},
      {"sound\\a/one.wav", "sound\\a", {"sound\\a"}},
  };
  // Just the one slash before the file name is dropped, so "sound//x///one.wav" keeps
  // "sound//x//"; DirectoryPieces then skips the empty pieces. A backslash does not split here,
  // unlike in CheckEntryName.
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
