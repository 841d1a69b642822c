#include <cstdio>

#include "platform/message_box.h"
#include "platform/message_text.h"

namespace zarvok {

// No window system here: the box becomes a block on standard error and the
// run goes on; a command-line run never stops to wait for a key.
bool ShowMessageBox(std::string_view text, std::string_view caption, MessageStyle style) {
  // Standard error that failed (its reader gone) shows no box.
  if (std::ferror(stderr) != 0) return false;
  return WriteMessageBlock(text, caption, style);
}

}  // namespace zarvok
