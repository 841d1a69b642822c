// -l on a terminal: the listing's fields in columns for people; piped, the
// tab-separated lines stay exactly as scripts read them.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace zarvok {

// Hands everything to `console`, the listing's lines aligned in columns.
class AlignedListing : public Console {
 public:
  explicit AlignedListing(Console& console) : console_(console) {}

  void Progress(std::string_view text) override { console_.Progress(text); }
  void Report(std::string_view line) override { console_.Report(line); }
  void Listing(std::string_view line) override;
  void Status(std::string_view line) override { console_.Status(line); }
  void ClearStatus() override { console_.ClearStatus(); }
  std::size_t StatusWidth() const override { return console_.StatusWidth(); }
  void Message(std::string_view text, std::string_view caption, MessageStyle style) override {
    console_.Message(text, caption, style);
  }
  std::string FinishOutput() override { return console_.FinishOutput(); }
  bool ErrorOutputLost() const override { return console_.ErrorOutputLost(); }

 private:
  Console& console_;
};

}  // namespace zarvok
