/*
 * Checks the text of listing lines: durations, JSON strings, grouped numbers and aligned columns.
 * Each test runs a function over pairs of input and exact expected text, so a change of one space
 * or digit fails.
 */
#include "words/entry_listing.h"

#include <gtest/gtest.h>

#include <string>

#include "words/grouped_number.h"

namespace zarvok {
namespace {

TEST(EntryListingTest, DurationsAreRoundedToTheShownUnit) {
  struct Case {
    double seconds;
    const char* minutes;
    const char* hours;
  };
  // Each form rounds the seconds for itself, halves going up, and carries: 59.9996 becomes
  // 1:00.000, and 3599.5 stays 59:59.500 in one form but turns into 1:00:00 in the other. Minutes
  // never carry into hours, hence 601:02.
  const Case cases[] = {
      {0, "0:00.000", "0:00:00"},
      {0.0004, "0:00.000", "0:00:00"},
      {0.0005, "0:00.001", "0:00:00"},
      {1.0225, "0:01.023", "0:00:01"},
      {59.9996, "1:00.000", "0:01:00"},
      {61.5, "1:01.500", "0:01:02"},
      {3599.4, "59:59.400", "0:59:59"},
      {3599.5, "59:59.500", "1:00:00"},
      {36000 + 62, "601:02.000", "10:01:02"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinutesText(c.seconds), c.minutes) << c.seconds;
    EXPECT_EQ(HoursText(c.seconds), c.hours) << c.seconds;
  }
}

TEST(EntryListingTest, JsonStringsEscapeWhatJsonAndTerminalsNeed) {
  struct Case {
    std::string text;
    std::string json;
  };
  // The literal is split after \x1b because the d and e of "del" would otherwise be read as more
  // hex digits.
  const Case cases[] = {
      {"sound/a.wav", "\"sound/a.wav\""},
      {"q\"b\\s", "\"q\\\"b\\\\s\""},
      {"t\tn\nesc\x1b"
       "del\x7f",
       "\"t\\tn\\nesc\\u001bdel\\u007f\""},
      {"ドラム/café", "\"ドラム/café\""},
      // Not UTF-8: each byte from 0x80 up as the text \xNN, so the line stays UTF-8.
      {"bad\xc0\xaf", "\"bad\\\\xc0\\\\xaf\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(EntryListingTest, CountsAreGroupedByThousands) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1,000");
  EXPECT_EQ(GroupedNumber(2400), "2,400");
  EXPECT_EQ(GroupedNumber(123456789), "123,456,789");
  // The largest 64-bit value, with a first group of two digits.
  EXPECT_EQ(GroupedNumber(18446744073709551615ULL), "18,446,744,073,709,551,615");
}

// The same fields in columns; what is no listing line passes unchanged.
TEST(EntryListingTest, ColumnsLineAlignsTheFieldsWithTheNameLast) {
  // A listing line has eight tab-separated fields and perhaps a ninth, the note, which follows the
  // name. The size is grouped and right-aligned to 13 places, the sample rate is left ungrouped,
  // and a method wider than its column, such as 12 (bzip2), pushes the rest to the right.
  const std::pair<std::string, std::string> cases[] = {
      {"sound/a.wav\t4294967295\tdeflate\t2025-01-01\t12:00:00\t44100\t2\t10:00.000",
       "4,294,967,295  deflate  2025-01-01  12:00:00  44100         2  10:00.000  sound/a.wav"},
      {"../x.wav\t2106\tstored\t-\t-\t-\t-\t-\tpassed over: unsafe name (parent directory)",
       "        2,106  stored   -           -             -         -          -  ../x.wav  "
       "passed over: unsafe name (parent directory)"},
      {"sound/b.wav\t12\t12 (bzip2)\t-\t-\t-\t-\t-",
       "           12  12 (bzip2)  -           -             -         -          -  sound/b.wav"},
      {"sound/x.wav", "sound/x.wav"},
      {"{\"archive\":\"a.iwd\"}", "{\"archive\":\"a.iwd\"}"},
      {"a\tb", "a\tb"},
  };
  for (const auto& [line, shown] : cases) EXPECT_EQ(ColumnsLine(line), shown) << line;
}

}  // namespace
}  // namespace zarvok
