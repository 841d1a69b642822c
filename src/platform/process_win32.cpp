#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>
// Needs the types of windows.h before it.
#include <shellapi.h>

#include <cstdio>
#include <cstring>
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

void LimitAllocatorPools(unsigned) {}
std::size_t RoomForOpenFiles(std::size_t wanted) { return wanted; }

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

// A console window started from has its shell attached too; none at all
// (output to pipes, no console) gives 0.
bool OwnsItsConsole() {
  DWORD processes[2] = {};
  return GetConsoleProcessList(processes, 2) == 1;
}

namespace {

// Two handles to one kernel object, as "2>&1" makes them; the call exists
// from Windows 10 on.
bool SameObject(HANDLE a, HANDLE b) {
  using CompareObjectHandlesCall = BOOL(WINAPI*)(HANDLE, HANDLE);
  HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
  if (kernelbase == nullptr) return false;
  const auto compare = reinterpret_cast<CompareObjectHandlesCall>(
      reinterpret_cast<void*>(GetProcAddress(kernelbase, "CompareObjectHandles")));
  return compare != nullptr && compare(a, b) != 0;
}

// The volume and file identity of a file or pipe (Windows 8 on); false when
// the system cannot tell.
bool FileIdOf(HANDLE handle, FILE_ID_INFO* id) {
  return GetFileInformationByHandleEx(handle, FileIdInfo, id, sizeof *id) != 0;
}

}  // namespace

// Like fstat on POSIX: one file or pipe, however the two handles came to it.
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
  if (SameObject(out, err)) return true;
  FILE_ID_INFO out_id{};
  FILE_ID_INFO err_id{};
  if (FileIdOf(out, &out_id) && FileIdOf(err, &err_id)) {
    return out_id.VolumeSerialNumber == err_id.VolumeSerialNumber &&
           std::memcmp(&out_id.FileId, &err_id.FileId, sizeof out_id.FileId) == 0;
  }
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return type == FILE_TYPE_DISK && GetFileInformationByHandle(out, &a) != 0 &&
         GetFileInformationByHandle(err, &b) != 0 &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace zarvok
