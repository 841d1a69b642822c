/*
 * Checks two steps between a stored entry name and a file on disk: CheckEntryName's verdict on
 * whether the name may be used, and OutputName's choice of the name to write. Each name in the
 * verdict table is judged twice, under portable and under Windows rules, since many names are
 * harmless on one system and mean something else on the other.
 */
#include "names/entry_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvok {
namespace {

struct VerdictCase {
  // A std::string rather than a char pointer, so that a name can hold a zero byte: "sound/a\0.wav"
  // is given its length of 12, without which it would end after the "a".
  std::string name;
  NameVerdict portable;
  NameVerdict windows;
};

TEST(EntryNameTest, NamesThatWouldLeaveTheOutputRootArePassedOver) {
  using V = NameVerdict;
  // Backslashes separate components and drive letters are refused under both rule sets. Where
  // several verdicts could fit, the table fixes which one wins: under Windows rules "C:x.wav" is a
  // drive letter rather than a colon, and "sound/.." a parent component rather than a trailing
  // dot. A device name is what stands before the component's first dot, less trailing spaces, in
  // either case: "lpt9.tar.wav" and "con .wav" are devices, while "lpt10.wav" and "xcon.wav" are
  // not.
  const VerdictCase cases[] = {
      {"sound/a/one.wav", V::kSafe, V::kSafe},
      {"one.wav", V::kSafe, V::kSafe},
      {"sound/..a/b", V::kSafe, V::kSafe},
      {"sound/.a/.b.wav", V::kSafe, V::kSafe},
      {"sound/ a/ b.wav", V::kSafe, V::kSafe},
      // Windows drops a component's last dots and spaces: "b.." would be "b".
      {"sound/..a/b..", V::kSafe, V::kTrailingDotOrSpace},
      {"sound/.../x.wav", V::kSafe, V::kTrailingDotOrSpace},
      {"sound/./x.wav", V::kSafe, V::kTrailingDotOrSpace},
      {"sound/x.wav.", V::kSafe, V::kTrailingDotOrSpace},
      {"sound/x.wav ", V::kSafe, V::kTrailingDotOrSpace},
      {"sound /x.wav", V::kSafe, V::kTrailingDotOrSpace},
      {"sound\\dir.\\x.wav", V::kSafe, V::kTrailingDotOrSpace},
      {"", V::kEmpty, V::kEmpty},
      {"/x.wav", V::kAbsolute, V::kAbsolute},
      {"\\x.wav", V::kAbsolute, V::kAbsolute},
      {"C:x.wav", V::kDriveLetter, V::kDriveLetter},
      {"C:", V::kDriveLetter, V::kDriveLetter},  // a bare drive is the drive's current directory
      {"z:/x.wav", V::kDriveLetter, V::kDriveLetter},
      {"../x.wav", V::kParentComponent, V::kParentComponent},
      {"sound/../../x.wav", V::kParentComponent, V::kParentComponent},
      {"sound\\..\\x.wav", V::kParentComponent, V::kParentComponent},
      {"sound/..", V::kParentComponent, V::kParentComponent},
      {"..", V::kParentComponent, V::kParentComponent},
      {std::string("sound/a\0.wav", 12), V::kZeroByte, V::kZeroByte},
      {"sound/\xc0\xaf.wav", V::kNotUtf8, V::kNotUtf8},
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
      {"sound/con .wav", V::kSafe, V::kDeviceName},
      {"sound/CONIN$", V::kSafe, V::kDeviceName},
      {"sound/conout$.wav", V::kSafe, V::kDeviceName},
      {"sound/com\u00b9.wav", V::kSafe, V::kDeviceName},
      {"sound/LPT\u00b3", V::kSafe, V::kDeviceName},
      {"sound/com\u2074.wav", V::kSafe, V::kSafe},
      // What Windows refuses in any name.
      {"sound/a<b.wav", V::kSafe, V::kReservedCharacter},
      {"sound/a>b.wav", V::kSafe, V::kReservedCharacter},
      {"sound/\"x\".wav", V::kSafe, V::kReservedCharacter},
      {"sound/a|b.wav", V::kSafe, V::kReservedCharacter},
      {"sound/what?.wav", V::kSafe, V::kReservedCharacter},
      {"sound/*.wav", V::kSafe, V::kReservedCharacter},
      {"sound/tab\there.wav", V::kSafe, V::kReservedCharacter},
      {"sound/\x01.wav", V::kSafe, V::kReservedCharacter},
      {"sound/\x1f.wav", V::kSafe, V::kReservedCharacter},
      {"sound/\x7f.wav", V::kSafe, V::kSafe},
      {"sound/\uff1c\uff5c.wav", V::kSafe, V::kSafe},
  };
  for (const VerdictCase& c : cases) {
    EXPECT_EQ(CheckEntryName(c.name, NameRules::kPortable), c.portable) << c.name;
    EXPECT_EQ(CheckEntryName(c.name, NameRules::kWindows), c.windows) << c.name;
  }
}

TEST(EntryNameTest, OutputNameEndsInV) {
  EXPECT_EQ(OutputName("sound/a/one.wav"), "sound/a/one.wav");
  // The last character alone is replaced, not the extension: ".abc" becomes ".abv", and a name
  // that already ends in "v" comes out unchanged.
  EXPECT_EQ(OutputName("sound/a/one.abc"), "sound/a/one.abv");
  EXPECT_EQ(OutputName("x"), "v");
  // A last character of several bytes goes whole (CP437 0xDE decodes to U+2590).
  EXPECT_EQ(OutputName("sound/a/mono.wa\u2590"), "sound/a/mono.wav");
  EXPECT_EQ(OutputName("sound/\u00e9t\u00e9"), "sound/\u00e9tv");
  // Four bytes go here and two in the case above; dropping a single byte would leave a broken
  // UTF-8 sequence before the "v".
  EXPECT_EQ(OutputName("sound/x.w\U0001F3B5"), "sound/x.wv");
}

}  // namespace
}  // namespace zarvok
