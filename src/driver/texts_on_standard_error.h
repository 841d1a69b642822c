// -O: standard output holds the sound bytes alone, so the texts that would
// go there go to standard error.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace zarvok {

// Writes the progress texts to standard error and hands all else to
// `console`; every other line starts a line of its own after a text, as
// they do where both streams share one place.
class TextsOnStandardError : public Console {
 public:
  explicit TextsOnStandardError(Console& console) : console_(console) {}

  void Progress(std::string_view text) override;
  void Report(std::string_view line) override;
  // The only lines there are the names of the files written (-v): standard
  // output holds their bytes.
  void Listing(std::string_view line) override;
  void Status(std::string_view line) override;
  void ClearStatus() override { console_.ClearStatus(); }
  std::size_t StatusWidth() const override { return console_.StatusWidth(); }
  void Message(std::string_view text, std::string_view caption, MessageStyle style) override;
  void EndWhenOutputClosed() override { console_.EndWhenOutputClosed(); }
  // Ends the last text's line when standard error is a terminal.
  std::string FinishOutput() override;

 private:
  void EndLine();

  Console& console_;
  bool mid_line_ = false;  // the last text on standard error did not end its line
};

}  // namespace zarvok
