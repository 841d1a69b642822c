#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/process.h"
#include "platform/utf16_win32.h"

// Asks the runtime's start-up to expand wildcard arguments into file names.
extern "C" {
int _dowildcard = -1;
}

namespace zarvok {
namespace {

constexpr DWORD kModulePathSize = 640;

}  // namespace

std::string ExecutablePath() {
  // Grown while the path does not fit, instead of taking a cut-off path.
  for (DWORD size = kModulePathSize;; size *= 2) {
    std::wstring path(size, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return {};
    if (length < size) {
      path.resize(length);
      return WideToUtf8(path);
    }
  }
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths) { return paths; }

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool StandardOutputAndErrorShareAFile() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || out == nullptr ||
      err == nullptr) {
    return false;
  }
  if (out == err) return true;
  const DWORD type = GetFileType(out);
  if (type != GetFileType(err)) return false;
  // Every console handle writes to the one console window.
  if (type == FILE_TYPE_CHAR) return true;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return type == FILE_TYPE_DISK && GetFileInformationByHandle(out, &a) != 0 &&
         GetFileInformationByHandle(err, &b) != 0 &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace zarvok
