#include "extract/reporter.h"

#include <cstdint>

#include "extract/printable.h"

namespace zarvok {
namespace {

// "1 write failure", "2 write failures".
std::string Count(std::uint64_t count, std::string_view one, std::string_view more) {
  std::string text = std::to_string(count);
  text += ' ';
  text += count == 1 ? one : more;
  return text;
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
  std::string line = Count(counts.sound_files_written, "sound file", "sound files");
  line += " written";
  if (!destination.empty()) {
    line += ' ';
    line += destination;
  }
  line += " (";
  line += Count(counts.bytes_written, "byte", "bytes");
  line += ')';
  if (counts.kept > 0) {
    line += ", ";
    line += std::to_string(counts.kept);
    line += " kept";
  }
  line += "; passed over: ";
  line += Count(counts.unsafe_names, "unsafe name", "unsafe names");
  line += ", ";
  line += std::to_string(counts.unsupported);
  line += " unsupported, ";
  line += std::to_string(counts.damaged);
  line += " damaged; ";
  line += Count(counts.crc_mismatches, "CRC-32 mismatch", "CRC-32 mismatches");
  line += ", ";
  line += Count(counts.write_failures, "write failure", "write failures");
  Report(line);
}

}  // namespace zarvok
