// The seam between the tool's UTF-8 paths and the wide Windows calls (built for
// Windows only, as the file name says, and run under Wine).
#include <gtest/gtest.h>

#include <string>

#include "platform/native_path_win32.h"
#include "platform/utf16_win32.h"

namespace zarvok {
namespace {

TEST(Utf16Test, TextCrossesTheSeamWhole) {
  for (const std::string text : {"", "sound/a.wav", "ünïcødé/ドラム.wav", "\xf0\x9d\x84\x9e.wav"}) {
    EXPECT_EQ(WideToUtf8(Utf8ToWide(text)), text);
  }
  EXPECT_EQ(Utf8ToWide("ドラム"), L"\u30c9\u30e9\u30e0");
  EXPECT_EQ(Utf8ToWide("\xf0\x9d\x84\x9e"), L"\xd834\xdd1e");
}

TEST(NativePathTest, SeparatorsBecomeBackslashes) {
  EXPECT_EQ(NativePath("C:/Games/BO/ドラム.iwd"), L"C:\\Games\\BO\\\u30c9\u30e9\u30e0.iwd");
  EXPECT_EQ(NativePath("out\\sound/a.wav"), L"out\\sound\\a.wav");
}

// Past MAX_PATH the long form, which takes only full paths with '\'.
TEST(NativePathTest, LongPathsTakeTheLongForm) {
  const std::string deep = std::string(130, 'a') + "/" + std::string(130, 'b') + "/x.wav";
  const std::wstring wide_deep = Utf8ToWide(deep);
  std::wstring backslashed = wide_deep;
  for (wchar_t& c : backslashed) {
    if (c == L'/') c = L'\\';
  }
  EXPECT_EQ(NativePath("C:\\" + deep), L"\\\\?\\C:\\" + backslashed);
  EXPECT_EQ(NativePath("C:\\sound\\..\\" + deep), L"\\\\?\\C:\\" + backslashed);
  EXPECT_EQ(NativePath("\\\\server\\share\\" + deep), L"\\\\?\\UNC\\server\\share\\" + backslashed);
  EXPECT_EQ(NativePath("\\\\?\\C:\\" + deep), L"\\\\?\\C:\\" + backslashed);
  const std::wstring relative = NativePath(deep);
  EXPECT_TRUE(relative.starts_with(L"\\\\?\\")) << WideToUtf8(relative);
  EXPECT_TRUE(relative.ends_with(L"\\" + backslashed)) << WideToUtf8(relative);
}

}  // namespace
}  // namespace zarvok
