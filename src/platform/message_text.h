// The text block that stands for a message box where no window can be shown,
// and the setting that lets boxes wait, shared by both platforms.
#pragma once

#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace zarvok {

// "\n[CAPTION]\nTEXT\n", with " (warning)" after the caption for warnings.
std::string MessageBlock(std::string_view text, std::string_view caption, MessageStyle style);

// Writes the block to standard error, followed by `after`, and flushes it;
// nothing after SetMessageBlocksQuiet(true). True when it wrote the block.
bool WriteMessageBlock(std::string_view text, std::string_view caption, MessageStyle style,
                       std::string_view after = {});

// False once SetMessageBoxesWait(false) has been called.
bool MessageBoxesWait();

}  // namespace zarvok
