// The listing shows the time each file gets: the extended timestamp, else
// the NTFS time, else the DOS time, on the clock of the run's zone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/files.h"
#include "support/sample_files.h"
#include "util/coding.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::RunResult;
using testing::WriteBytes;

// 2001-02-03 04:05:07 UTC, an odd second, which no DOS time holds.
constexpr std::int64_t kTime = 981173107;

std::vector<std::uint8_t> ExtendedTimestamp(std::int64_t time) {
  std::vector<std::uint8_t> field = {0x55, 0x54, 5, 0, 1, 0, 0, 0, 0};
  EncodeFixed32(&field[5], static_cast<std::uint32_t>(time));
  return field;
}

// Attribute 1 of an NTFS field: modification, access and creation time.
std::vector<std::uint8_t> NtfsTime(std::int64_t time, std::uint32_t ticks_past) {
  std::vector<std::uint8_t> field = {0x0a, 0, 32, 0, 0, 0, 0, 0, 1, 0, 24, 0};
  field.resize(field.size() + 24);
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(time + 11644473600) * 10000000 + ticks_past;
  for (std::size_t at : {12, 20, 28}) EncodeFixed64(&field[at], ticks);
  return field;
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// "YYYY-MM-DD\tHH:MM:SS" of a time on the clock of the zone in TZ.
std::string LocalText(std::int64_t time) {
  const auto seconds = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d\t%H:%M:%S", &local);
  return text;
}

// The date and time columns of the listing's line for `name`.
std::string ListedTime(const std::string& listing, const std::string& name) {
  const std::size_t line = listing.find("\n" + name + "\t");
  if (line == std::string::npos) return "not listed";
  std::size_t field = line + 1;
  for (int i = 0; i < 3; ++i) field = listing.find('\t', field) + 1;
  const std::size_t end = listing.find('\t', listing.find('\t', field) + 1);
  return listing.substr(field, end - field);
}

// The JSON line of the entry `name`.
std::string JsonLineOf(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"name\":\"" + name + "\"");
  if (at == std::string::npos) return "not listed";
  const std::size_t begin = json.rfind('\n', at);
  const std::size_t start = begin == std::string::npos ? 0 : begin + 1;
  return json.substr(start, json.find('\n', at) - start);
}

// With TZ set for the runs, and put back after.
class ListedTimeTest : public ::testing::Test {
 protected:
  ListedTimeTest() {
    if (const char* zone = std::getenv("TZ")) old_zone_ = zone;
    setenv("TZ", "ZZZ-3", 1);  // three hours east of UTC, no summer time
    tzset();
  }
  ~ListedTimeTest() override {
    if (old_zone_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", old_zone_.c_str(), 1);
    }
    tzset();
  }
  BinarySandbox sandbox_;
  std::string old_zone_;
};

TEST_F(ListedTimeTest, TheListingShowsTheTimeTheFileGets) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> extra;  // in both headers
    const char* shown;                // on the clock three hours east
  };
  const Case cases[] = {
      {"sound/extended.wav", ExtendedTimestamp(kTime), "2001-02-03\t07:05:07"},
      {"sound/ntfs.wav", NtfsTime(kTime + 2, 9999999), "2001-02-03\t07:05:09"},
      {"sound/both.wav", Join(NtfsTime(kTime + 2, 0), ExtendedTimestamp(kTime)),
       "2001-02-03\t07:05:07"},
      {"sound/dos.wav", {}, "2025-01-01\t12:00:00"},  // the writer's DOS time
  };
  ZipWriter zip;
  for (const Case& c : cases) {
    zip.Add(c.name, testing::FilledSound(1, 262, 5), {.extra = c.extra, .central_extra = c.extra});
  }
  WriteBytes(sandbox_.root() / "t.iwd", zip.Finish());
  const RunResult listed = sandbox_.Run({"-l", "t.iwd"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const RunResult json = sandbox_.Run({"-l", "--json", "t.iwd"});
  ASSERT_EQ(json.status, 0) << json.err;
  const RunResult written = sandbox_.Run({"-q", "-o", "out", "t.iwd"});
  ASSERT_EQ(written.status, 0) << written.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat info {};
    ASSERT_EQ(stat((sandbox_.root() / "out" / c.name).c_str(), &info), 0);
    EXPECT_EQ(LocalText(info.st_mtime), c.shown);
    EXPECT_EQ(ListedTime(listed.out, c.name), c.shown);
    std::string in_json = c.shown;
    in_json.replace(in_json.find('\t'), 1, "\",\"time\":\"");
    const std::string line = JsonLineOf(json.out, c.name);
    EXPECT_NE(line.find("\"date\":\"" + in_json + "\""), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace zarvok
