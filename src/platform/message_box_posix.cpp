#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/message_box.h"

namespace zarvok {

// No window system here: the box becomes a block on standard error, and it
// waits for Enter only when someone sits at a terminal to press it.
void ShowMessageBox(std::string_view text, std::string_view caption,
                    MessageStyle style) {
  std::string block = "\n[";
  block += caption;
  block += style == MessageStyle::kWarning ? "] (warning)\n" : "]\n";
  block += text;
  block += '\n';
  const bool interactive = isatty(STDIN_FILENO) == 1;
  if (interactive) block += "Press Enter to continue.\n";
  std::fwrite(block.data(), 1, block.size(), stderr);
  std::fflush(stderr);
  if (!interactive) return;
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
  }
}

}  // namespace zarvok
