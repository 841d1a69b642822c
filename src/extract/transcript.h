// The lines one entry's work has to say, kept so that they can be said in
// archive order whichever thread did the work.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace zarvok {

class Transcript : public Console {
 public:
  void Report(std::string_view line) override {
    lines_.push_back({Kind::kReport, std::string(line)});
  }
  void Listing(std::string_view line) override {
    lines_.push_back({Kind::kListing, std::string(line)});
  }
  // An entry's work shows no progress and no message boxes.
  void Progress(std::string_view) override {}
  void Status(std::string_view) override {}
  void ClearStatus() override {}
  void Message(std::string_view, std::string_view, MessageStyle) override {}
  std::string FinishOutput() override { return {}; }

  // Says every line, in the order they came, and forgets them.
  void ReplayTo(Console& console) {
    for (const Line& line : lines_) {
      if (line.kind == Kind::kReport) {
        console.Report(line.text);
      } else {
        console.Listing(line.text);
      }
    }
    lines_.clear();
  }

 private:
  enum class Kind { kReport, kListing };
  struct Line {
    Kind kind;
    std::string text;
  };
  std::vector<Line> lines_;
};

}  // namespace zarvok
