// The one line on a terminal's standard error that shows how far an archive's
// work has come: "1,234/2,400 entries  45.6/571.2 MiB  21%  0:03 left  NAME".
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace zarvok {

struct Progress {
  std::uint64_t entries_done = 0;
  std::uint64_t entries_total = 0;  // 0 when unknown (no central directory)
  std::uint64_t bytes_done = 0;     // of the archive, read through
  std::uint64_t bytes_total = 0;    // the archive's size
  std::optional<double> seconds_left;
};

// The line for `progress`, ending with as much of the end of `name` as fits
// in `width` characters (parts dropped from the right when they do not fit,
// the name shortened in the middle with "…"); `name` is shown as is,
// so the caller makes it printable first.
std::string ProgressText(const Progress& progress, std::string_view name, std::size_t width);

// The time left at the pace so far: `elapsed` seconds for `done` of `total`
// bytes; none until there is a pace to go by.
std::optional<double> SecondsLeft(double elapsed, std::uint64_t done, std::uint64_t total);

// Draws the line as entries are done, at most a few times a second: between
// redraws an entry costs a clock read and no system call.
class ProgressLine {
 public:
  // The time left is reckoned from now.
  explicit ProgressLine(Console& console)
      : console_(console), start_(Clock::now()), next_draw_(start_) {}

  // Entry `done` of `total` is finished, and the archive's work has reached
  // `reached` of its `size` bytes; `name` is the entry's.
  void EntryDone(std::uint64_t done, std::uint64_t total, std::uint64_t reached, std::uint64_t size,
                 std::string_view name);

 private:
  using Clock = std::chrono::steady_clock;

  Console& console_;
  Clock::time_point start_;
  Clock::time_point next_draw_;
  std::uint64_t reached_ = 0;
};

}  // namespace zarvok
