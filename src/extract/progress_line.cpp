#include "extract/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "extract/grouped_number.h"
#include "extract/printable.h"

namespace zarvok {
namespace {

// Often enough to look alive; a terminal sent thousands of lines a second
// slows the run down.
constexpr std::chrono::milliseconds kRedrawInterval{250};
// Within the 79 columns of the console's status line.
constexpr std::size_t kWidth = 79;
// A pace from the first moments says little.
constexpr double kLeastElapsedForPace = 1.0;

// Both sizes in the unit that suits the total: "45.6/571.2 MiB".
std::string BytesText(std::uint64_t done, std::uint64_t total) {
  const SizeUnit unit = SizeUnitFor(total);
  if (unit.scale == 1) {
    std::string text = std::to_string(done);
    text += '/';
    text += std::to_string(total);
    text += " B";
    return text;
  }
  char text[64];
  std::snprintf(text, sizeof(text), "%.1f/%.1f %s", static_cast<double>(done) / unit.scale,
                static_cast<double>(total) / unit.scale, unit.name);
  return text;
}

std::string DurationText(double seconds) {
  const auto whole = static_cast<std::uint64_t>(std::llround(seconds));
  char text[48];
  if (whole >= 3600) {
    std::snprintf(text, sizeof(text), "%llu:%02u:%02u",
                  static_cast<unsigned long long>(whole / 3600),
                  static_cast<unsigned>(whole / 60 % 60), static_cast<unsigned>(whole % 60));
  } else {
    std::snprintf(text, sizeof(text), "%u:%02u", static_cast<unsigned>(whole / 60),
                  static_cast<unsigned>(whole % 60));
  }
  return text;
}

// The last bytes of `text` that fit in `room`, from a whole UTF-8 character.
std::string_view Tail(std::string_view text, std::size_t room) {
  constexpr unsigned char kContinuationMask = 0xC0;
  constexpr unsigned char kContinuation = 0x80;
  if (text.size() <= room) return text;
  std::size_t start = text.size() - room;
  while (start < text.size() &&
         (static_cast<unsigned char>(text[start]) & kContinuationMask) == kContinuation) {
    ++start;
  }
  return text.substr(start);
}

}  // namespace

std::string ProgressText(const Progress& progress, std::string_view name, std::size_t width) {
  std::string line = GroupedNumber(progress.entries_done);
  // Appended piece by piece: mingw's GCC sees overlaps in "literal" + string.
  if (progress.entries_total > 0) {
    line += '/';
    line += GroupedNumber(progress.entries_total);
  }
  const std::uint64_t counted =
      progress.entries_total > 0 ? progress.entries_total : progress.entries_done;
  line += counted == 1 ? " entry  " : " entries  ";
  line += BytesText(progress.bytes_done, progress.bytes_total);
  if (progress.bytes_total > 0) {
    line += "  ";
    line += std::to_string(progress.bytes_done * 100 / progress.bytes_total);
    line += '%';
  }
  if (progress.seconds_left) {
    line += "  ";
    line += DurationText(*progress.seconds_left);
    line += " left";
  }
  if (!name.empty() && line.size() + 2 < width) {
    line += "  ";
    line += Tail(name, width - line.size());
  }
  return line;
}

std::optional<double> SecondsLeft(double elapsed, std::uint64_t done, std::uint64_t total) {
  if (elapsed < kLeastElapsedForPace || done == 0 || done > total) return std::nullopt;
  return elapsed * static_cast<double>(total - done) / static_cast<double>(done);
}

void ProgressLine::EntryDone(std::uint64_t done, std::uint64_t total, std::uint64_t reached,
                             std::uint64_t size, std::string_view name) {
  const Clock::time_point now = Clock::now();
  // Entries may lie out of order in the archive: the line never goes back.
  reached_ = std::max(reached_, reached);
  // The last entry done is the whole archive, its directory included.
  if (done == total) reached_ = size;
  // The first entry is always shown; the console draws no faster either.
  if (now < next_draw_) return;
  next_draw_ = now + kRedrawInterval;
  Progress progress;
  progress.entries_done = done;
  progress.entries_total = total;
  progress.bytes_done = reached_;
  progress.bytes_total = size;
  progress.seconds_left =
      SecondsLeft(std::chrono::duration<double>(now - start_).count(), reached_, size);
  console_.Status(ProgressText(progress, Printable(name), kWidth));
}

}  // namespace zarvok
