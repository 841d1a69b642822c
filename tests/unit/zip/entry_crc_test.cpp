#include "zip/entry_crc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "zip/entry_source.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

using samplekit::Descriptor;
using samplekit::ZipWriter;
using testing::Bytes;

// An entry whose data nothing but its CRC-32 shows wrong: its local header's
// extra length is 4 too long, so that its data are read 4 bytes late (from
// into its descriptor), and they begin with no sound marker. The central
// record's extra length reads them alike when it is 4 too; when it is 0 it
// reads them where they are, and that is the reading taken.
TEST(EntryCrcTest, DataReadFromTheWrongPlaceShowOnlyInTheirCrc) {
  const std::string data = "\x01 a sound entry's data, long enough to be read 4 bytes late";
  struct CrcCase {
    const char* what;
    std::uint16_t method;
    void (*damage)(std::vector<std::uint8_t>*);
    CrcCheck check;
    std::vector<std::uint8_t> central_extra{};
    std::uint8_t disagreement = 0;
  };
  const CrcCase cases[] = {
      {"stored, whole", 0, [](std::vector<std::uint8_t>*) {}, CrcCheck::kMatches},
      {"deflated, whole", zip::kMethodDeflate, [](std::vector<std::uint8_t>*) {},
       CrcCheck::kMatches},
      {"stored, extra length 4 too long, as the central record's", 0,
       [](std::vector<std::uint8_t>* a) { (*a)[zip::local::kExtraLength] += 4; },
       CrcCheck::kMismatch, std::vector<std::uint8_t>{0xAA, 0xBB, 0x00, 0x00}},
      {"stored, extra length 4 too long, the central record's 0",
       0,
       [](std::vector<std::uint8_t>* a) { (*a)[zip::local::kExtraLength] += 4; },
       CrcCheck::kMatches,
       {},
       header_field::kExtraLength},
      {"deflated, its stream damaged", zip::kMethodDeflate,
       [](std::vector<std::uint8_t>* a) { (*a)[zip::local::kSize + 5] ^= 0xFF; },
       CrcCheck::kDamaged},
      {"bzip2", 12, [](std::vector<std::uint8_t>*) {}, CrcCheck::kUnsupported},
  };
  for (const CrcCase& c : cases) {
    ZipWriter zip;
    zip.Add("a.bin", Bytes(data),
            {.central_extra = c.central_extra,
             .method = c.method,
             .compressed = c.method == 12,
             .descriptor = Descriptor::kWithSignature});
    zip.Add("b.bin", Bytes(data));
    std::vector<std::uint8_t> archive = zip.Finish();
    c.damage(&archive);
    EntrySource source(archive);
    ASSERT_EQ(source.directory(), DirectoryState::kFound) << c.what;
    ArchiveEntry entry;
    ASSERT_TRUE(source.Next(&entry));
    ASSERT_EQ(entry.problem, EntryProblem::kNone) << c.what;
    EXPECT_EQ(entry.disagreement, c.disagreement) << c.what;
    Inflater inflater;
    std::vector<std::uint8_t> buffer(16);  // many pieces
    EXPECT_EQ(CheckEntryCrc(entry, &inflater, buffer).check, c.check) << c.what;
  }
}

}  // namespace
}  // namespace zarvok
