#include "platform/message_text.h"

namespace zarvok {

std::string MessageBlock(std::string_view text, std::string_view caption, MessageStyle style) {
  std::string block = "\n[";
  block += caption;
  block += style == MessageStyle::kWarning ? "] (warning)\n" : "]\n";
  block += text;
  block += '\n';
  return block;
}

}  // namespace zarvok
