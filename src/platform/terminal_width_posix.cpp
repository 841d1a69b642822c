/*
 * Asks the stream's descriptor for its window size; a pipe or file gives 0.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal_width.h"

namespace zarvok {

std::size_t TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace zarvok
