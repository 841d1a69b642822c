#include "extract/reporter.h"

#include <utility>

#include "extract/printable.h"
#include "zip/archive_entry.h"

namespace zarvok {

std::string Reporter::Line(std::string_view entry, std::string_view what) const {
  std::string line = "zarvok: ";
  if (!subject_.empty()) line += PrintablePath(subject_) + ": ";
  if (!entry.empty()) line += Printable(entry) + ": ";
  line += Printable(what);
  return line;
}

void Reporter::Report(std::string_view entry, std::string_view what) const {
  console_.Report(Line(entry, what));
}

void Reporter::ReportDisagreement(std::string_view entry, std::uint64_t offset, std::uint8_t fields,
                                  bool read_by_local_header) const {
  std::string what = "at offset " + std::to_string(offset) +
                     ": local header disagrees with the central directory (";
  const char* separator = "";
  for (const auto& [bit, word] :
       {std::pair{header_field::kName, "name"}, std::pair{header_field::kMethod, "method"},
        std::pair{header_field::kSizes, "sizes"}}) {
    if ((fields & bit) == 0) continue;
    what += separator;
    what += word;
    separator = ", ";
  }
  what += read_by_local_header ? "); read by the local header" : "); read by the central directory";
  Report(entry, what);
}

void Reporter::Summary(const ExtractionCounts& counts) const {
  Report(std::to_string(counts.sound_files_written) + " sound files written (" +
         std::to_string(counts.bytes_written) +
         " bytes); passed over: " + std::to_string(counts.unsafe_names) + " unsafe names, " +
         std::to_string(counts.unsupported) + " unsupported, " + std::to_string(counts.damaged) +
         " damaged; " + std::to_string(counts.write_failures) + " write failures");
}

}  // namespace zarvok
