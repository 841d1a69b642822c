/*
 * Composes the console lines of a run and hands each to out_. Line builds the common front: the
 * program's name, then the subject and the entry, each left out when empty, then the text. Report
 * sends that on, and the disagreement and test messages go through it. Summary calls Line for its
 * front only and sends the finished line itself, because its destination needs the escaping for
 * paths and the rest the escaping for plain text.
 */
#include "extract/reporter.h"

#include <cstdint>
#include <utility>

#include "extract/grouped_number.h"
#include "extract/printable.h"
#include "zip/archive_entry.h"

namespace zarvok {
namespace {

// "1 write failure", "2 write failures".
std::string Count(std::uint64_t count, std::string_view one, std::string_view more) {
  std::string text = std::to_string(count);
  text += ' ';
  // Only 1 takes the singular, so zero reads "0 write failures".
  text += count == 1 ? one : more;
  return text;
}

}  // namespace

std::string Reporter::Line(std::string_view entry, std::string_view what) const {
  std::string line = "zarvok: ";
  if (!subject_.empty()) line += PrintablePath(subject_) + ": ";
  if (!entry.empty()) line += Printable(entry) + ": ";
  line += Printable(what);
  return line;
}

void Reporter::Report(std::string_view entry, std::string_view what) const {
  out_.Report(Line(entry, what));
}

void Reporter::ReportDisagreement(std::string_view entry, std::uint64_t offset, std::uint8_t fields,
                                  bool read_by_local_header) const {
  std::string what = "at offset " + std::to_string(offset) +
                     ": local header disagrees with the central directory (";
  // Stays empty until a word has been added, so the name and sizes bits together give "(name,
  // sizes)" with no leading comma.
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
  // The destination is a path the system gives, shown as the archive's is.
  std::string line = Line({}, Count(counts.sound_files_written, "sound file", "sound files"));
  // From here on pieces are added to a line already escaped; each new piece must be escaped before
  // it joins, and none twice.
  line += " written";
  if (!destination.empty()) {
    line += ' ';
    line += PrintablePath(destination);
  }
  std::string rest = " (";
  rest += Count(counts.bytes_written, "byte", "bytes");
  rest += ')';
  // The kept count shows only when it is not zero, while the counts after it appear even at zero.
  if (counts.kept > 0) {
    rest += ", ";
    rest += std::to_string(counts.kept);
    rest += " kept";
  }
  rest += "; passed over: ";
  rest += Count(counts.unsafe_names, "unsafe name", "unsafe names");
  rest += ", ";
  rest += std::to_string(counts.unsupported);
  rest += " unsupported, ";
  rest += std::to_string(counts.damaged);
  rest += " damaged; ";
  rest += Count(counts.crc_mismatches, "CRC-32 mismatch", "CRC-32 mismatches");
  rest += ", ";
  rest += Count(counts.write_failures, "write failure", "write failures");
  line += Printable(rest);
  // Goes straight to out_, since Report would put the front on a second time.
  out_.Report(line);
}

void Reporter::TestSummary(const ExtractionCounts& counts) const {
  const std::uint64_t problems = counts.Problems();
  Report(GroupedNumber(counts.sounds_tested) +
         (counts.sounds_tested == 1 ? " sound entry" : " sound entries") + " tested, " +
         GroupedNumber(problems) + (problems == 1 ? " problem" : " problems"));
}

}  // namespace zarvok
