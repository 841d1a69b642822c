#include <unistd.h>

#include <cstdio>

#include "platform/message_box.h"
#include "platform/message_text.h"

namespace zarvok {

// No window system here: the box becomes a block on standard error, and it
// waits for Enter only when someone sits at a terminal to press it.
void ShowMessageBox(std::string_view text, std::string_view caption, MessageStyle style) {
  // Standard error that failed (its reader gone) shows no box, and none waits.
  if (std::ferror(stderr) != 0) return;
  const bool interactive = MessageBoxesWait() && isatty(STDIN_FILENO) == 1;
  WriteMessageBlock(text, caption, style, interactive ? "Press Enter to continue.\n" : "");
  if (!interactive || std::ferror(stderr) != 0) return;
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
  }
}

}  // namespace zarvok
