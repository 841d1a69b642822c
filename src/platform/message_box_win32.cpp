#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "platform/message_box.h"
#include "platform/message_text.h"

namespace zarvok {
namespace {

UINT BoxStyle(MessageStyle style) {
  switch (style) {
    case MessageStyle::kPlain:
      return MB_OK;
    case MessageStyle::kWarning:
      return MB_ICONWARNING | MB_OK;
  }
  return MB_OK;
}

}  // namespace

void ShowMessageBox(std::string_view text, std::string_view caption, MessageStyle style) {
  if (!MessageBoxesWait()) {
    WriteMessageBlock(text, caption, style);
    return;
  }
  const std::string text_z(text);
  const std::string caption_z(caption);
  MessageBoxA(nullptr, text_z.c_str(), caption_z.c_str(), BoxStyle(style));
}

}  // namespace zarvok
