#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/native_path_win32.h"

#include <windows.h>

#include "platform/utf16_win32.h"

namespace zarvok {
namespace {

// A directory's path must leave room for an 8.3 name below it (MAX_PATH - 12);
// from that length on, the long form is used.
constexpr std::size_t kLongFormFrom = MAX_PATH - 12;

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kUncPrefix = L"\\\\";

// The long form takes the path as it is: no '.', '..' or relative start.
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

}  // namespace

std::wstring NativePath(std::string_view path) {
  std::wstring native = Utf8ToWide(path);
  for (wchar_t& c : native) {
    if (c == L'/') c = L'\\';
  }
  if (native.size() < kLongFormFrom || native.starts_with(kLongPrefix)) return native;
  std::wstring full = FullPath(native);
  if (full.empty() || full.starts_with(kLongPrefix) || full.starts_with(kDevicePrefix)) {
    return full.empty() ? native : full;
  }
  if (full.starts_with(kUncPrefix)) return std::wstring(kLongUncPrefix) + full.substr(2);
  return std::wstring(kLongPrefix) + full;
}

}  // namespace zarvok
