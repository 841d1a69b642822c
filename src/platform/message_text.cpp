/*
 * Holds the two message settings of the process and builds and writes the text block. The waiting
 * setting is only stored here for others to ask about, while the quiet one is applied in
 * WriteMessageBlock itself.
 */
#include "platform/message_text.h"

#include <cstdio>

#include "platform/standard_stream.h"

namespace zarvok {
namespace {

bool boxes_wait = true;
bool blocks_quiet = false;

}  // namespace

void SetMessageBoxesWait(bool wait) { boxes_wait = wait; }

bool MessageBoxesWait() { return boxes_wait; }

void SetMessageBlocksQuiet(bool quiet) { blocks_quiet = quiet; }

std::string MessageBlock(std::string_view text, std::string_view caption, MessageStyle style) {
  std::string block = "\n[";
  block += caption;
  block += style == MessageStyle::kWarning ? "] (warning)\n" : "]\n";
  block += text;
  block += '\n';
  return block;
}

bool WriteMessageBlock(std::string_view text, std::string_view caption, MessageStyle style,
                       std::string_view after) {
  if (blocks_quiet) return false;
  std::string block = MessageBlock(text, caption, style);
  // Joined to the block so that both go out in one WriteText call.
  block += after;
  WriteText(stderr, block);
  std::fflush(stderr);
  return true;
}

}  // namespace zarvok
