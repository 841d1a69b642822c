/*
 * Checks the exact text that Reporter hands to a LineSink, and the sizes ByteSize prints. A
 * reporter test fills an ExtractionCounts, passes it to a Reporter that writes into Lines, and
 * compares the whole vector, so a missing or extra line fails as surely as a wrong word. The sizes
 * in the summaries take the same form as those in the ByteSize table.
 */
#include "words/reporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "words/grouped_number.h"

namespace zarvok {
namespace {

class Lines : public LineSink {
 public:
  // Both channels feed one vector, so the tests see the text and order of lines but not which
  // channel a line came through. The view is copied into a string because it need not outlive the
  // call.
  void Report(std::string_view line) override { lines.emplace_back(line); }
  void Listing(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

ExtractionCounts Written(std::uint64_t files, std::uint64_t bytes) {
  ExtractionCounts counts;
  counts.sound_files_written = files;
  counts.bytes_written = bytes;
  return counts;
}

// Say what happened and no more: zero counts are left out, numbers grouped,
// sizes in the unit that suits them.
TEST(ReporterTest, TheSummarySaysOnlyTheCountsThatAreThere) {
  struct SummaryCase {
    ExtractionCounts counts;
    std::string line;
  };
  ExtractionCounts problems = Written(2400, 487'654'321);
  problems.unsafe_names = 1;
  problems.crc_mismatches = 2;
  ExtractionCounts every = Written(1, 1);
  every.kept = 1'234;
  every.unsafe_names = 2;
  every.unsupported = 3;
  every.damaged = 1;
  every.crc_mismatches = 1;
  every.write_failures = 2;
  every.others = 312;
  ExtractionCounts others = Written(0, 0);
  others.others = 1;
  ExtractionCounts failures = Written(3, 3 * 1024 * 1024 * 1024ULL + 1);
  failures.write_failures = 1;
  const SummaryCase cases[] = {
      {Written(2400, 487'654'321),
       "zarvok: a.iwd: 2,400 sound files written below out/ (465.1 MiB)"},
      {problems,
       "zarvok: a.iwd: 2,400 sound files written below out/ (465.1 MiB); passed over: 1 unsafe "
       "name; 2 CRC-32 mismatches"},
      {every,
       "zarvok: a.iwd: 1 sound file written below out/ (1 byte), 1,234 kept; passed over: 2 "
       "unsafe names, 3 unsupported, 1 damaged; 1 CRC-32 mismatch, 2 write failures; 312 other "
       "entries not written"},
      {others, "zarvok: a.iwd: 0 sound files written below out/; 1 other entry not written"},
      {failures, "zarvok: a.iwd: 3 sound files written below out/ (3.0 GiB); 1 write failure"},
      {Written(1, 2196), "zarvok: a.iwd: 1 sound file written below out/ (2.1 KiB)"},
      {Written(1, 1023), "zarvok: a.iwd: 1 sound file written below out/ (1,023 bytes)"},
  };
  for (const SummaryCase& c : cases) {
    Lines out;
    Reporter(out, "a.iwd").Summary(c.counts, "below out/");
    EXPECT_EQ(out.lines, std::vector<std::string>{c.line});
  }
}

TEST(ReporterTest, ARunOverSeveralArchivesHasOneTotalLine) {
  // Both summaries read the same counts: the one damaged entry shows as "1 damaged" in the first
  // line and as "1 problem" in the second.
  ExtractionCounts counts = Written(7200, 3 * 1024 * 1024);
  counts.sounds_tested = 7200;
  counts.damaged = 1;
  Lines out;
  Reporter(out, {}).RunSummary(3, counts, "below out/");
  Reporter(out, {}).RunTestSummary(3, counts);
  EXPECT_EQ(out.lines, (std::vector<std::string>{
                           "zarvok: 3 archives: 7,200 sound files written below out/ (3.0 MiB); "
                           "passed over: 1 damaged",
                           "zarvok: 3 archives: 7,200 sound entries tested, 1 problem"}));
}

TEST(ReporterTest, SizesAsTheProgressLineShowsThem) {
  // The unit is chosen before rounding: 1,048,575 bytes are below 1 MiB, so they become 1023.999
  // KiB and print as 1024.0 KiB. TiB is the largest unit, so 5 PiB print as 5120.0 TiB.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1,023 bytes"},
      {1024, "1.0 KiB"},
      {1024 * 1024 - 1, "1024.0 KiB"},
      {1024 * 1024, "1.0 MiB"},
      {5ULL << 40, "5.0 TiB"},
      {5ULL << 50, "5120.0 TiB"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(ByteSize(size), text) << size;
}

}  // namespace
}  // namespace zarvok
