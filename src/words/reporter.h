// The one place that builds the tool's lines on standard error,
// "zarvok: SUBJECT: ENTRY: what happened"; what happened is worded in
// fault_words.h, the summaries here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line_sink.h"
#include "words/extraction_counts.h"

namespace zarvok {

class Reporter {
 public:
  // `subject` is the archive or input the lines are about; empty for lines
  // about the run as a whole. The lines go to `out` as its Report lines.
  Reporter(LineSink& out, std::string_view subject) : out_(out), subject_(subject) {}

  // "zarvok: SUBJECT: ENTRY: WHAT", leaving out the parts that are empty;
  // every part is shown printable, so that no name can forge a line.
  void Report(std::string_view entry, std::string_view what) const;

  // "zarvok: SUBJECT: WHAT".
  void Report(std::string_view what) const { Report({}, what); }

  // The line that closes an archive's extraction, with its counts;
  // `destination` says where the files went ("below out/").
  void Summary(const ExtractionCounts& counts, std::string_view destination) const;

  // The line that closes a run over several archives, "zarvok: 3 archives:
  // ...", with their counts summed; the reporter's subject is left out.
  void RunSummary(std::uint64_t archives, const ExtractionCounts& counts,
                  std::string_view destination) const;

  // "zarvok: SUBJECT: ENTRY: at offset N: local header disagrees with the
  // central directory (FIELDS); read by the local header": damage that the
  // entry was read through. `fields` are header_field bits.
  void ReportDisagreement(std::string_view entry, std::uint64_t offset, std::uint8_t fields,
                          bool read_by_local_header) const;

  // The line that closes an archive's test: "2,400 sound entries tested,
  // 0 problems".
  void TestSummary(const ExtractionCounts& counts) const;

  // The line that closes a test of several archives: "zarvok: 3 archives:
  // 7,200 sound entries tested, 0 problems".
  void RunTestSummary(std::uint64_t archives, const ExtractionCounts& counts) const;

  // The line as Report would print it.
  std::string Line(std::string_view entry, std::string_view what) const;

 private:
  static std::string SummaryWords(const ExtractionCounts& counts, std::string_view destination);
  static std::string TestSummaryWords(const ExtractionCounts& counts);

  LineSink& out_;
  std::string_view subject_;
};

}  // namespace zarvok
