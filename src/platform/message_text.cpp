#include "platform/message_text.h"

#include <cstdio>

namespace zarvok {
namespace {

bool boxes_wait = true;

}  // namespace

void SetMessageBoxesWait(bool wait) { boxes_wait = wait; }

bool MessageBoxesWait() { return boxes_wait; }

std::string MessageBlock(std::string_view text, std::string_view caption, MessageStyle style) {
  std::string block = "\n[";
  block += caption;
  block += style == MessageStyle::kWarning ? "] (warning)\n" : "]\n";
  block += text;
  block += '\n';
  return block;
}

void WriteMessageBlock(std::string_view text, std::string_view caption, MessageStyle style,
                       std::string_view after) {
  std::string block = MessageBlock(text, caption, style);
  block += after;
  std::fwrite(block.data(), 1, block.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zarvok
