#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/message_text.h"

namespace zarvok {
namespace {

bool boxes_wait = true;

}  // namespace

void SetMessageBoxesWait(bool wait) { boxes_wait = wait; }

// No window system here: the box becomes a block on standard error, and it
// waits for Enter only when someone sits at a terminal to press it.
void ShowMessageBox(std::string_view text, std::string_view caption, MessageStyle style) {
  std::string block = MessageBlock(text, caption, style);
  const bool interactive = boxes_wait && isatty(STDIN_FILENO) == 1;
  if (interactive) block += "Press Enter to continue.\n";
  std::fwrite(block.data(), 1, block.size(), stderr);
  std::fflush(stderr);
  if (!interactive) return;
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
  }
}

}  // namespace zarvok
