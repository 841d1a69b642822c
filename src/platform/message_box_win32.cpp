/*
 * Shows a message in a modal window, or as a text block on standard error once waiting has been
 * turned off.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "platform/message_box.h"
#include "platform/message_text.h"
#include "platform/utf16_win32.h"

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

bool ShowMessageBox(std::string_view text, std::string_view caption, MessageStyle style) {
  if (!MessageBoxesWait()) return WriteMessageBlock(text, caption, style);
  MessageBoxW(nullptr, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), BoxStyle(style));
  // The window put nothing on standard error, so the answer is false although the message was
  // shown.
  return false;
}

}  // namespace zarvok
