// Valid archives of shapes that other packers write or that names make: read
// whole with no line in every mode; and one that is damage, with its line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "support/binary_run.h"
#include "support/files.h"
#include "support/sample_files.h"
#include "util/coding.h"
#include "words/printable.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::UnicodePathField;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::RunResult;
using testing::WriteBytes;

// Whole blocks whose predictor indexes are valid, so that -t finds nothing.
std::vector<std::uint8_t> Sound() { return testing::FilledSound(1, 2 * 262, 5); }

// The 20 bytes of a ZIP64 locator's signature and what follows it, as a name
// ends: they stand just before the end record.
const std::string kLocatorLike = std::string("PK\x06\x07", 4) + "0123456789ab.wav";

// One sound entry `name`, its central record's extra field `central_extra`.
std::vector<std::uint8_t> OneSound(const std::string& name,
                                   std::vector<std::uint8_t> central_extra = {}) {
  ZipWriter zip;
  zip.Add(name, Sound(), {.central_extra = std::move(central_extra)});
  return zip.Finish();
}

// `count` entries that are not sounds, then one sound: more than 65,535, and
// no ZIP64 record, so that the end record's count wraps.
std::vector<std::uint8_t> ManyEntries(std::size_t count) {
  ZipWriter zip;
  for (std::size_t i = 0; i < count; ++i) zip.Add("t/" + std::to_string(i), testing::Bytes("x"));
  zip.Add("sound/last.wav", Sound());
  return zip.Finish();
}

struct ShapeCase {
  const char* what;
  std::function<std::vector<std::uint8_t>()> archive;
  std::string sound;    // the sound entry's name, as written
  std::string problem;  // "" for a valid archive, else its line's end
  // Listed only: the directory is read alike in every mode, and 80,000
  // entries take a second to test or write.
  bool listed_only = false;
};

class ArchiveShapesTest : public ::testing::Test {
 protected:
  BinarySandbox sandbox_;
};

TEST_F(ArchiveShapesTest, ValidArchivesAreReadWholeAndDamageHasItsLine) {
  const std::string name_with_both = std::string("sound/PK\x06\x06", 10) + kLocatorLike;
  const ShapeCase cases[] = {
      {"a name holding the ZIP64 end-record signature",
       [] { return OneSound(std::string("sound/PK\x06\x06.wav", 14)); },
       std::string("sound/PK\x06\x06.wav", 14), ""},
      {"a name ending in what looks like a ZIP64 locator", [&] { return OneSound(name_with_both); },
       name_with_both, ""},
      {"an extra field ending in what looks like a ZIP64 locator",
       [] {
         std::vector<std::uint8_t> block = {0xFE, 0xCA, 20, 0};
         block.insert(block.end(), kLocatorLike.begin(), kLocatorLike.end());
         return OneSound("sound/a.wav", block);
       },
       "sound/a.wav", ""},
      {"80,000 entries counted as 14,464", [] { return ManyEntries(80'000 - 1); }, "sound/last.wav",
       "", true},
      // Each header's name by its own rules: the local one by its field, the
      // central one in code page 437 ("\x94" is "ö"), its field stale.
      {"two spellings that are one text",
       [] {
         ZipWriter zip;
         const std::string local = "sound/File 2 - xx.wav";
         zip.Add(local, Sound(),
                 {.extra = UnicodePathField(local, "sound/File 2 - ö.wav"),
                  .central_extra = UnicodePathField(local, "sound/File 2 - ö.wav"),
                  .central_name = "sound/File 2 - \x94.wav"});
         return zip.Finish();
       },
       "sound/File 2 - ö.wav", ""},
      {"one stored name that the two headers' fields spell as two texts",
       [] {
         ZipWriter zip;
         zip.Add("sound/x.wav", Sound(),
                 {.extra = UnicodePathField("sound/x.wav", "sound/l.wav"),
                  .central_extra = UnicodePathField("sound/x.wav", "sound/c.wav")});
         return zip.Finish();
       },
       "sound/c.wav",
       "sound/c.wav: at offset 0: local header disagrees with the central directory (name); read "
       "by the central directory"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path work = sandbox_.root() / "work";
    fs::remove_all(work);
    WriteBytes(work / "t.iwd", c.archive());
    const std::string line = c.problem.empty() ? "" : "zarvok: t.iwd: " + c.problem + "\n";
    const int status = c.problem.empty() ? 0 : 1;

    const RunResult tested = sandbox_.Run({"-t", "t.iwd"}, work);
    EXPECT_EQ(tested.status, status);
    EXPECT_EQ(tested.err, line + "zarvok: t.iwd: 1 sound entry tested, " +
                              (c.problem.empty() ? "0 problems" : "1 problem") + "\n");

    const RunResult listed = sandbox_.Run({"-l", "t.iwd"}, work);
    EXPECT_EQ(listed.status, status);
    EXPECT_EQ(listed.err, line);
    EXPECT_NE(listed.out.find("\n" + Printable(c.sound) + "\t"), std::string::npos) << listed.out;

    const RunResult written = sandbox_.Run({"-q", "-o", "out", "t.iwd"}, work);
    EXPECT_EQ(written.status, status);
    EXPECT_EQ(written.err, line);
    EXPECT_EQ(FilesBelow(work / "out"), std::vector<std::string>{c.sound});
  }
}

}  // namespace
}  // namespace zarvok
