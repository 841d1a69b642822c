// Where lines go: the narrow part of the console that a piece of work needs
// to say what it found.
#pragma once

#include <string_view>

namespace zarvok {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // One line on standard error (a problem, or a summary); the line end is
  // added here.
  virtual void Report(std::string_view line) = 0;
  // One line of a listing on standard output; the line end is added here.
  virtual void Listing(std::string_view line) = 0;
};

}  // namespace zarvok
