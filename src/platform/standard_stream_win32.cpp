#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/standard_stream.h"
#include "platform/utf16_win32.h"

namespace zarvok {
namespace {

// Older consoles fail a single write much larger than this.
constexpr std::size_t kConsoleChunk = 8192;

// The console behind `stream`, or nullptr when it goes to a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  const intptr_t os_handle = _get_osfhandle(_fileno(stream));
  if (os_handle == -1) return nullptr;
  HANDLE handle = reinterpret_cast<HANDLE>(os_handle);
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}

HANDLE CachedConsoleOf(std::FILE* stream) {
  static const HANDLE out = ConsoleOf(stdout);
  static const HANDLE err = ConsoleOf(stderr);
  if (stream == stdout) return out;
  if (stream == stderr) return err;
  return ConsoleOf(stream);
}

bool WriteConsoleText(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    std::size_t count = std::min(text.size(), kConsoleChunk);
    // A surrogate pair stays within one write.
    if (count < text.size() && IS_HIGH_SURROGATE(text[count - 1])) --count;
    DWORD written = 0;
    if (WriteConsoleW(console, text.data(), static_cast<DWORD>(count), &written, nullptr) == 0 ||
        written == 0) {
      errno = EIO;
      return false;
    }
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
  return true;
}

// The runtime tells a pipe whose reader is gone by EINVAL, or not at all:
// the system's own code says so, in one of three ways.
bool PipeClosed() {
  const DWORD error = GetLastError();
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

bool FlushText(std::FILE* stream) {
  if (std::fflush(stream) == 0) return true;
  if (PipeClosed()) errno = EPIPE;
  return false;
}

bool WriteText(std::FILE* stream, std::string_view text) {
  HANDLE console = CachedConsoleOf(stream);
  if (console == nullptr) {
    if (std::fwrite(text.data(), 1, text.size(), stream) == text.size()) return true;
    if (PipeClosed()) errno = EPIPE;
    return false;
  }
  // What went through the stream before is shown first.
  std::fflush(stream);
  return WriteConsoleText(console, Utf8ToWide(text));
}

}  // namespace zarvok
