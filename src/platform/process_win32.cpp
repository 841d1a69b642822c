#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>
// Needs the types of windows.h before it.
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "platform/process.h"
#include "platform/utf16_win32.h"

// The runtime's start-up leaves wildcards alone: the tool expands those of
// the archive paths itself, and never the patterns of -i and -x.
extern "C" {
int _dowildcard = 0;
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

// The command line as the system holds it, in UTF-16; `argv` has only what
// the ANSI code page could spell.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  static_cast<void>(argc);
  static_cast<void>(argv);
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(words[i]));
  LocalFree(words);
  return arguments;
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void IgnoreWriteSignals() {}

// A console window started from has its shell attached too; none at all
// (output to pipes, no console) gives 0.
bool OwnsItsConsole() {
  DWORD processes[2] = {};
  return GetConsoleProcessList(processes, 2) == 1;
}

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
