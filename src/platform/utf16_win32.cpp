/*
 * Each conversion calls the system twice: with no buffer to learn the length, then into a string
 * of just that size.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/utf16_win32.h"

#include <windows.h>

#include <climits>

namespace zarvok {

// Both calls take int lengths; text beyond INT_MAX units is none of the
// tool's (paths stop at 32,767).
std::wstring Utf8ToWide(std::string_view utf8) {
  // The system call fails on a length of 0, so empty text is answered here.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int length = static_cast<int>(utf8.size());
  const int wide_length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (wide_length <= 0) return {};
  // As the length passed in counts no terminating null, neither does the result's.
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), wide_length);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) return {};
  const int length = static_cast<int>(wide.size());
  // For CP_UTF8 the last two arguments must be null, or the call fails.
  const int utf8_length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (utf8_length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8_length, nullptr, nullptr);
  return utf8;
}

}  // namespace zarvok
