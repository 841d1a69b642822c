// The lines one entry's work gives, kept so that they can be written out in
// archive order whichever thread did the work.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/line_sink.h"

namespace zarvok {

class Transcript : public LineSink {
 public:
  void Report(std::string_view line) override {
    lines_.push_back({Kind::kReport, std::string(line)});
  }
  void Listing(std::string_view line) override {
    lines_.push_back({Kind::kListing, std::string(line)});
  }

  // Says every line, in the order they came, and forgets them.
  void ReplayTo(LineSink& out) {
    for (const Line& line : lines_) {
      if (line.kind == Kind::kReport) {
        out.Report(line.text);
      } else {
        out.Listing(line.text);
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
