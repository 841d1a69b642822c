// Where an entry's data lie when its local header and its central record
// read them differently: the reading whose data end where what follows them
// begins is the one taken, and the entry is marked as damaged.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "util/coding.h"
#include "zip/entry_data.h"
#include "zip/entry_source.h"
#include "zip/zip_codec.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

using samplekit::Descriptor;
using samplekit::ZipWriter;
using testing::Bytes;

// What the source gives of each entry.
struct Located {
  std::string name;
  EntryProblem problem;
  std::uint8_t disagreement;
  bool read_by_local_header;
  std::string data;  // the bytes located, as text
};

std::vector<Located> LocateAll(ByteSpan archive) {
  std::vector<Located> located;
  EntrySource source(archive);
  EXPECT_EQ(source.directory(), DirectoryState::kFound);
  ArchiveEntry entry;
  while (source.Next(&entry)) {
    located.push_back({std::string(entry.name), entry.problem, entry.disagreement,
                       entry.read_by_local_header,
                       std::string(entry.stored.begin(), entry.stored.end())});
  }
  return located;
}

// Two stored entries whose data are their names' texts; `damage` changes the
// archive, given the local header offsets of both.
struct TwoEntries {
  std::vector<std::uint8_t> archive;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

TwoEntries MakeTwoEntries(std::vector<std::uint8_t> first_extra = {},
                          Descriptor first_descriptor = Descriptor::kNone) {
  ZipWriter zip;
  TwoEntries two;
  two.first = zip.Add("a.wav", Bytes("\x01 first sound"),
                      {.extra = std::move(first_extra), .descriptor = first_descriptor});
  two.second = zip.Add("b.wav", Bytes("\x01 second sound"));
  two.archive = zip.Finish();
  return two;
}

// The local header's extra length says 4 more than it holds (the central
// record says what it holds): read so, the data would begin 4 bytes late and
// end inside what follows them. The central record's lengths hold together.
TEST(EntryLocationTest, LocalExtraLengthPastItsFieldIsReadByTheCentralRecord) {
  constexpr std::uint8_t kExtra = header_field::kExtraLength;
  struct ExtraCase {
    const char* what;
    void (*damage)(TwoEntries* two);
    std::vector<Located> located;
    Descriptor first_descriptor = Descriptor::kNone;
  };
  const auto first_ok = Located{"a.wav", EntryProblem::kNone, 0, false, "\x01 first sound"};
  const auto second_ok = Located{"b.wav", EntryProblem::kNone, 0, false, "\x01 second sound"};
  const ExtraCase cases[] = {
      {"as written", [](TwoEntries*) {}, {first_ok, second_ok}},
      {"the first entry's, its data running into the next local header",
       [](TwoEntries* two) { two->archive[two->first + zip::local::kExtraLength] = 4; },
       {{"a.wav", EntryProblem::kNone, kExtra, false, "\x01 first sound"}, second_ok}},
      {"the last entry's, its data running into the central directory",
       [](TwoEntries* two) { two->archive[two->second + zip::local::kExtraLength] = 4; },
       {first_ok, {"b.wav", EntryProblem::kNone, kExtra, false, "\x01 second sound"}}},
      {"the first entry's, with its local sizes 2 short as well",
       [](TwoEntries* two) {
         two->archive[two->first + zip::local::kExtraLength] = 4;
         EncodeFixed32(&two->archive[two->first + zip::local::kCompressedSize], 12);
         EncodeFixed32(&two->archive[two->first + zip::local::kUncompressedSize], 12);
       },
       {{"a.wav", EntryProblem::kNone, kExtra | header_field::kSizes, false, "\x01 first sound"},
        second_ok}},
      // Read 4 bytes late, the data end inside the descriptor, where the
      // rest of it looks like a descriptor without its signature.
      {"the first entry's, in front of a descriptor",
       [](TwoEntries* two) { two->archive[two->first + zip::local::kExtraLength] = 4; },
       {{"a.wav", EntryProblem::kNone, kExtra, false, "\x01 first sound"}, second_ok},
       Descriptor::kWithSignature},
      {"the first entry's, in front of a descriptor, the local header giving the sizes too",
       [](TwoEntries* two) {
         two->archive[two->first + zip::local::kExtraLength] = 4;
         EncodeFixed32(&two->archive[two->first + zip::local::kCompressedSize], 14);
         EncodeFixed32(&two->archive[two->first + zip::local::kUncompressedSize], 14);
       },
       {{"a.wav", EntryProblem::kNone, kExtra, false, "\x01 first sound"}, second_ok},
       Descriptor::kWithSignature},
      {"the first entry's, in front of a descriptor without its signature",
       [](TwoEntries* two) { two->archive[two->first + zip::local::kExtraLength] = 4; },
       {{"a.wav", EntryProblem::kNone, kExtra, false, "\x01 first sound"}, second_ok},
       Descriptor::kWithoutSignature},
      {"in front of a descriptor, as written",
       [](TwoEntries*) {},
       {first_ok, second_ok},
       Descriptor::kWithSignature},
  };
  for (const ExtraCase& c : cases) {
    TwoEntries two = MakeTwoEntries({}, c.first_descriptor);
    c.damage(&two);
    const std::vector<Located> located = LocateAll(two.archive);
    ASSERT_EQ(located.size(), c.located.size()) << c.what;
    for (std::size_t i = 0; i < located.size(); ++i) {
      EXPECT_EQ(located[i].name, c.located[i].name) << c.what;
      EXPECT_EQ(located[i].problem, c.located[i].problem) << c.what << ", " << located[i].name;
      EXPECT_EQ(located[i].disagreement, c.located[i].disagreement)
          << c.what << ", " << located[i].name;
      EXPECT_EQ(located[i].read_by_local_header, c.located[i].read_by_local_header) << c.what;
      EXPECT_EQ(located[i].data, c.located[i].data) << c.what << ", " << located[i].name;
    }
  }
}

// A local extra field that the central record lacks is no damage: writers
// put more in the local one (times, say), and the data end where they should.
TEST(EntryLocationTest, LocalExtraFieldTheCentralRecordLacksIsNoDamage) {
  TwoEntries two = MakeTwoEntries({0xAA, 0xBB, 0x00, 0x00});
  const std::vector<Located> located = LocateAll(two.archive);
  ASSERT_EQ(located.size(), 2U);
  for (const Located& entry : located) {
    EXPECT_EQ(entry.problem, EntryProblem::kNone) << entry.name;
    EXPECT_EQ(entry.disagreement, 0) << entry.name;
  }
  EXPECT_EQ(located[0].data, "\x01 first sound");
}

// A stored entry's two sizes are one; where they differ it is read by the
// size whose bytes its CRC-32 confirms, else by the compressed size, which
// placed its data. A longer uncompressed size is taken only when its bytes
// fit in the room the entry has.
TEST(EntryLocationTest, StoredSizesThatDifferAreSettledByTheCrc) {
  const std::string bytes = "0123456789abcdefghij";  // 20, all that may be the entry's
  struct SizesCase {
    const char* what;
    std::uint64_t compressed;
    std::uint64_t uncompressed;
    std::size_t crc_of;  // the recorded CRC-32 is that of so many bytes
    std::uint64_t room;
    std::uint64_t read_as;
    bool differ;
    bool confirmed;
  };
  const SizesCase cases[] = {
      {"one size", 20, 20, 20, 20, 20, false, false},
      {"the compressed size confirmed", 20, 10, 20, 20, 20, true, true},
      {"the shorter uncompressed size confirmed", 20, 10, 10, 20, 10, true, true},
      {"the longer uncompressed size confirmed", 10, 20, 20, 20, 20, true, true},
      {"the shorter compressed size confirmed", 10, 20, 10, 20, 10, true, true},
      {"neither confirmed: the compressed size", 20, 10, 15, 20, 20, true, false},
      {"neither confirmed, the compressed size the shorter", 10, 20, 15, 20, 10, true, false},
      {"the longer size's bytes are not the entry's", 10, 20, 20, 15, 10, true, false},
      {"an empty entry that claims bytes", 0, 20, 0, 20, 0, true, true},
  };
  for (const SizesCase& c : cases) {
    ArchiveEntry entry;
    entry.method = zip::kMethodStored;
    entry.stored_size = c.compressed;
    entry.uncompressed_size = c.uncompressed;
    entry.stored = Bytes(bytes).first(c.compressed);
    entry.crc32 = Crc32(Bytes(bytes).first(c.crc_of));
    SettleStoredSizes(&entry, c.room);
    EXPECT_EQ(entry.stored.size(), c.read_as) << c.what;
    EXPECT_EQ(entry.stored.data(), Bytes(bytes).data()) << c.what;
    EXPECT_EQ(entry.stored_size, c.read_as) << c.what;
    EXPECT_EQ(entry.uncompressed_size, c.differ ? c.read_as : c.uncompressed) << c.what;
    ASSERT_EQ(entry.sizes_differ.has_value(), c.differ) << c.what;
    if (!c.differ) continue;
    EXPECT_EQ(entry.sizes_differ->compressed, c.compressed) << c.what;
    EXPECT_EQ(entry.sizes_differ->uncompressed, c.uncompressed) << c.what;
    EXPECT_EQ(entry.sizes_differ->confirmed, c.confirmed) << c.what;
  }
}

// Deflated entries' sizes differ by nature: they are left as they are.
TEST(EntryLocationTest, DeflatedEntriesSizesAreLeftAlone) {
  const std::string bytes = "0123456789";
  ArchiveEntry entry;
  entry.method = zip::kMethodDeflate;
  entry.stored_size = 10;
  entry.uncompressed_size = 20;
  entry.stored = Bytes(bytes);
  entry.crc32 = Crc32(Bytes(bytes));
  SettleStoredSizes(&entry, 100);
  EXPECT_EQ(entry.stored.size(), 10U);
  EXPECT_EQ(entry.uncompressed_size, 20U);
  EXPECT_FALSE(entry.sizes_differ.has_value());
}

// An archive cut inside an entry's data (no central directory behind it)
// gives the entry as damaged, with what there is of its data, for a reader
// that can use part of them; one cut before its data begins gives none.
TEST(EntryLocationTest, ArchiveCutInsideTheDataGivesWhatThereIs) {
  ZipWriter zip;
  zip.Add("a.wav", Bytes("\x01 whole"));
  const std::uint64_t second = zip.Add("b.wav", Bytes("\x01 cut inside"));
  const std::vector<std::uint8_t> whole = zip.LocalPart();
  const std::size_t data_start = second + zip::local::kSize + 5;
  struct CutCase {
    std::size_t size;  // of the archive, cut
    bool cut_off;
    std::string data;
  };
  const CutCase cases[] = {
      {data_start + 5, true, "\x01 cut"},
      {data_start, true, ""},
      {data_start - 2, false, ""},  // inside the name
  };
  for (const CutCase& c : cases) {
    const ByteSpan archive = ByteSpan(whole).first(c.size);
    EntrySource source(archive);
    ASSERT_EQ(source.directory(), DirectoryState::kMissing);
    ArchiveEntry entry;
    ASSERT_TRUE(source.Next(&entry));
    EXPECT_EQ(entry.problem, EntryProblem::kNone);
    ASSERT_TRUE(source.Next(&entry)) << c.size;
    EXPECT_EQ(entry.problem, EntryProblem::kTruncated) << c.size;
    EXPECT_EQ(entry.cut_off, c.cut_off) << c.size;
    EXPECT_EQ(std::string(entry.stored.begin(), entry.stored.end()), c.data) << c.size;
    EXPECT_FALSE(source.Next(&entry)) << c.size;
  }
}

}  // namespace
}  // namespace zarvok
