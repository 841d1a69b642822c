#include "words/reporter.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "words/grouped_number.h"
#include "words/printable.h"
#include "zip/archive_entry.h"

namespace zarvok {
namespace {

// "1 write failure", "2,400 write failures"; "" for none.
std::string Count(std::uint64_t count, std::string_view one, std::string_view more) {
  if (count == 0) return {};
  std::string text = GroupedNumber(count);
  text += ' ';
  text += count == 1 ? one : more;
  return text;
}

// The counts that are there, ", " between them.
std::string Listed(std::initializer_list<std::string> counts) {
  std::string text;
  for (const std::string& count : counts) {
    if (count.empty()) continue;
    if (!text.empty()) text += ", ";
    text += count;
  }
  return text;
}

}  // namespace

std::string Reporter::Line(std::string_view entry, std::string_view what) const {
  std::string line = "zarvok: ";
  if (!subject_.empty()) line += PrintablePath(subject_) + ": ";
  if (!entry.empty()) line += Printable(entry) + ": ";
  // What happened names the system's paths ("cannot write out\\x.wav"),
  // which show as the archive's path does.
  line += PrintablePath(what);
  return line;
}

void Reporter::Report(std::string_view entry, std::string_view what) const {
  out_.Report(Line(entry, what));
}

void Reporter::ReportDisagreement(std::string_view entry, std::uint64_t offset, std::uint8_t fields,
                                  bool read_by_local_header) const {
  std::string what = "at offset " + std::to_string(offset) +
                     ": local header disagrees with the central directory (";
  const char* separator = "";
  for (const auto& [bit, word] :
       {std::pair{header_field::kName, "name"}, std::pair{header_field::kMethod, "method"},
        std::pair{header_field::kSizes, "sizes"},
        std::pair{header_field::kExtraLength, "extra field length"}}) {
    if ((fields & bit) == 0) continue;
    what += separator;
    what += word;
    separator = ", ";
  }
  what += read_by_local_header ? "); read by the local header" : "); read by the central directory";
  Report(entry, what);
}

void Reporter::Summary(const ExtractionCounts& counts, std::string_view destination) const {
  out_.Report(Line({}, {}) + SummaryWords(counts, destination));
}

void Reporter::RunSummary(std::uint64_t archives, const ExtractionCounts& counts,
                          std::string_view destination) const {
  out_.Report(Line({}, GroupedNumber(archives) + " archives: ") +
              SummaryWords(counts, destination));
}

// "2,400 sound files written below out/ (465.1 MiB), 3 kept; passed over:
// 1 unsafe name; 2 CRC-32 mismatches; 312 other entries not written", each
// count that is zero left out.
std::string Reporter::SummaryWords(const ExtractionCounts& counts, std::string_view destination) {
  // The destination is a path the system gives, shown as the archive's is.
  // The one count that stands when it is zero: it says what the run did.
  std::string line = GroupedNumber(counts.sound_files_written);
  line += counts.sound_files_written == 1 ? " sound file written" : " sound files written";
  if (!destination.empty()) {
    line += ' ';
    line += PrintablePath(destination);
  }
  if (counts.bytes_written > 0) line += " (" + ByteSize(counts.bytes_written) + ")";
  if (counts.kept > 0) line += ", " + GroupedNumber(counts.kept) + " kept";
  const std::string passed_over = Listed({
      Count(counts.unsafe_names, "unsafe name", "unsafe names"),
      Count(counts.unsupported, "unsupported", "unsupported"),
      Count(counts.damaged, "damaged", "damaged"),
  });
  if (!passed_over.empty()) line += "; passed over: " + passed_over;
  const std::string faults = Listed({
      Count(counts.crc_mismatches, "CRC-32 mismatch", "CRC-32 mismatches"),
      Count(counts.write_failures, "write failure", "write failures"),
  });
  if (!faults.empty()) line += "; " + faults;
  if (counts.others > 0) {
    line += "; " + Count(counts.others, "other entry", "other entries") + " not written";
  }
  return line;
}

void Reporter::TestSummary(const ExtractionCounts& counts) const {
  out_.Report(Line({}, {}) + TestSummaryWords(counts));
}

void Reporter::RunTestSummary(std::uint64_t archives, const ExtractionCounts& counts) const {
  out_.Report(Line({}, GroupedNumber(archives) + " archives: ") + TestSummaryWords(counts));
}

std::string Reporter::TestSummaryWords(const ExtractionCounts& counts) {
  const std::uint64_t problems = counts.Problems();
  return GroupedNumber(counts.sounds_tested) +
         (counts.sounds_tested == 1 ? " sound entry" : " sound entries") + " tested, " +
         GroupedNumber(problems) + (problems == 1 ? " problem" : " problems");
}

}  // namespace zarvok
