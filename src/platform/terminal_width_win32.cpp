#include <windows.h>

#include "platform/terminal_width.h"

namespace zarvok {

// The visible part of the screen buffer: the window, not the buffer's width.
std::size_t TerminalColumns(std::FILE* stream) {
  HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
      GetConsoleScreenBufferInfo(handle, &info) == 0) {
    return 0;
  }
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

}  // namespace zarvok
