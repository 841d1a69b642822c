// A modal message to the user: it returns once the user has dismissed it.
#pragma once

#include <string_view>

namespace zarvok {

enum class MessageStyle {
  kPlain,    // one OK button, no icon
  kWarning,  // one OK button and a warning icon
};

// True when the message went to standard error as a block of text, which
// ends with a line end; false for a window, or for nothing shown.
bool ShowMessageBox(std::string_view text, std::string_view caption, MessageStyle style);

// With false, boxes never wait for the user: the message goes to standard
// error and the call returns at once.
void SetMessageBoxesWait(bool wait);

// With true, a message that would be a block of text on standard error is
// left out (-q); a window is still shown.
void SetMessageBlocksQuiet(bool quiet);

}  // namespace zarvok
