#include "words/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "util/utf8.h"
#include "words/grouped_number.h"
#include "words/printable.h"

namespace zarvok {
namespace {

// Often enough to look alive; a terminal sent thousands of lines a second
// slows the run down.
constexpr std::chrono::milliseconds kRedrawInterval{250};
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

// The fewest characters of a name worth showing: less says nothing.
constexpr std::size_t kLeastNameShown = 12;
constexpr std::string_view kPartGap = "  ";
constexpr std::string_view kEllipsis = "\u2026";

// `name` in at most `room` characters: its start and end with "…" between,
// the end (the file's own name) given the larger share.
std::string ShortenedInTheMiddle(std::string_view name, std::size_t room) {
  if (CharacterCount(name) <= room) return std::string(name);
  const std::size_t kept = room - 1;
  const std::size_t head = kept / 3;
  std::string text(Head(name, head));
  text += kEllipsis;
  text += Tail(name, kept - head);
  return text;
}

// The parts one after another, with the gap between them.
std::string Joined(const std::vector<std::string>& parts) {
  std::string line;
  for (const std::string& part : parts) {
    if (!line.empty()) line += kPartGap;
    line += part;
  }
  return line;
}

}  // namespace

std::string ProgressText(const Progress& progress, std::string_view name, std::size_t width) {
  std::vector<std::string> parts;
  std::string entries = GroupedNumber(progress.entries_done);
  // Appended piece by piece: mingw's GCC sees overlaps in "literal" + string.
  if (progress.entries_total > 0) {
    entries += '/';
    entries += GroupedNumber(progress.entries_total);
  }
  const std::uint64_t counted =
      progress.entries_total > 0 ? progress.entries_total : progress.entries_done;
  entries += counted == 1 ? " entry" : " entries";
  parts.push_back(std::move(entries));
  parts.push_back(BytesText(progress.bytes_done, progress.bytes_total));
  if (progress.bytes_total > 0) {
    parts.push_back(std::to_string(progress.bytes_done * 100 / progress.bytes_total) + '%');
  }
  if (progress.seconds_left) parts.push_back(DurationText(*progress.seconds_left) + " left");
  std::string line = Joined(parts);
  // The name takes what room is left, if that shows enough of it; else the
  // parts go from the right until the line fits.
  const std::size_t used = CharacterCount(line) + kPartGap.size();
  const std::size_t least = std::min(CharacterCount(name), kLeastNameShown);
  if (!name.empty() && used + least <= width) {
    line += kPartGap;
    line += ShortenedInTheMiddle(name, width - used);
    return line;
  }
  while (parts.size() > 1 && CharacterCount(line) > width) {
    parts.pop_back();
    line = Joined(parts);
  }
  // A terminal narrower than the first part: its end, marked as cut.
  if (CharacterCount(line) > width) {
    line = width == 0 ? std::string() : std::string(Head(line, width - 1)) + std::string(kEllipsis);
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
  console_.Status(ProgressText(progress, Printable(name), console_.StatusWidth()));
}

}  // namespace zarvok
