#include "driver/texts_on_standard_error.h"

#include <cstdio>

#include "platform/process.h"
#include "platform/standard_stream.h"

namespace zarvok {

void TextsOnStandardError::Progress(std::string_view text) {
  if (text.empty()) return;
  console_.ClearStatus();
  WriteText(stderr, text);
  std::fflush(stderr);
  mid_line_ = text.back() != '\n';
}

void TextsOnStandardError::Report(std::string_view line) {
  console_.ClearStatus();
  EndLine();
  console_.Report(line);
}

void TextsOnStandardError::Listing(std::string_view line) {
  console_.ClearStatus();
  EndLine();
  WriteText(stderr, line);
  WriteText(stderr, "\n");
  std::fflush(stderr);
}

void TextsOnStandardError::Status(std::string_view line) {
  EndLine();
  console_.Status(line);
}

// A block starts with a line end of its own and ends with one; a window
// follows a line that was ended already.
void TextsOnStandardError::Message(std::string_view text, std::string_view caption,
                                   MessageStyle style) {
  console_.Message(text, caption, style);
  mid_line_ = false;
}

std::string TextsOnStandardError::FinishOutput() {
  if (StandardErrorIsTerminal()) EndLine();
  return console_.FinishOutput();
}

void TextsOnStandardError::EndLine() {
  if (!mid_line_) return;
  WriteText(stderr, "\n");
  mid_line_ = false;
}

}  // namespace zarvok
