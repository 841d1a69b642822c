// The text block that stands for a message box where no window can be shown.
#pragma once

#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace zarvok {

// "\n[CAPTION]\nTEXT\n", with " (warning)" after the caption for warnings.
std::string MessageBlock(std::string_view text, std::string_view caption, MessageStyle style);

}  // namespace zarvok
