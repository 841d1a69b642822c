#include "extract/reporter.h"

#include <cstdint>

#include "extract/printable.h"

namespace zarvok {
namespace {

// "1 write failure", "2 write failures".
std::string Count(std::uint64_t count, std::string_view one, std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

}  // namespace

std::string Reporter::Line(std::string_view entry, std::string_view what) const {
  std::string line = "zarvok: ";
  for (std::string_view part : {subject_, entry}) {
    if (part.empty()) continue;
    line += Printable(part);
    line += ": ";
  }
  line += Printable(what);
  return line;
}

void Reporter::Report(std::string_view entry, std::string_view what) const {
  console_.Report(Line(entry, what));
}

void Reporter::Summary(const ExtractionCounts& counts, std::string_view destination) const {
  std::string line = Count(counts.sound_files_written, "sound file", "sound files") + " written";
  if (!destination.empty()) line += " " + std::string(destination);
  line += " (" + Count(counts.bytes_written, "byte", "bytes") + ")";
  if (counts.kept > 0) line += ", " + std::to_string(counts.kept) + " kept";
  line += "; passed over: " + Count(counts.unsafe_names, "unsafe name", "unsafe names") + ", " +
          std::to_string(counts.unsupported) + " unsupported, " + std::to_string(counts.damaged) +
          " damaged; " + Count(counts.crc_mismatches, "CRC-32 mismatch", "CRC-32 mismatches") +
          ", " + Count(counts.write_failures, "write failure", "write failures");
  Report(line);
}

}  // namespace zarvok
