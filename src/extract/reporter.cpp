#include "extract/reporter.h"

#include "extract/grouped_number.h"
#include "extract/printable.h"

namespace zarvok {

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

void Reporter::Summary(const ExtractionCounts& counts) const {
  Report(std::to_string(counts.sound_files_written) + " sound files written (" +
         std::to_string(counts.bytes_written) +
         " bytes); passed over: " + std::to_string(counts.unsafe_names) + " unsafe names, " +
         std::to_string(counts.unsupported) + " unsupported, " + std::to_string(counts.damaged) +
         " damaged; " + std::to_string(counts.write_failures) + " write failures" +
         (counts.kept > 0 ? "; " + std::to_string(counts.kept) + " kept" : ""));
}

void Reporter::TestSummary(const ExtractionCounts& counts) const {
  const std::uint64_t problems = counts.Problems();
  Report(GroupedNumber(counts.sounds_tested) +
         (counts.sounds_tested == 1 ? " sound entry" : " sound entries") + " tested, " +
         GroupedNumber(problems) + (problems == 1 ? " problem" : " problems"));
}

}  // namespace zarvok
