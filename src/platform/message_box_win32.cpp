#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/message_text.h"

namespace zarvok {
namespace {

bool boxes_wait = true;

}  // namespace

void SetMessageBoxesWait(bool wait) { boxes_wait = wait; }

void ShowMessageBox(std::string_view text, std::string_view caption, MessageStyle style) {
  if (!boxes_wait) {
    const std::string block = MessageBlock(text, caption, style);
    std::fwrite(block.data(), 1, block.size(), stderr);
    std::fflush(stderr);
    return;
  }
  const std::string text_z(text);
  const std::string caption_z(caption);
  MessageBoxA(nullptr, text_z.c_str(), caption_z.c_str(), static_cast<UINT>(style));
}

}  // namespace zarvok
