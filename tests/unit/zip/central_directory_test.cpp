/*
 * Checks how a ZIP archive's directory is found, its records read and each entry's data located,
 * when the bytes are sound and when they are damaged. The tests build an archive in memory with
 * ZipWriter, often overwrite single header fields, and read it back through ReadCentralDirectory
 * below, which chains FindCentralDirectory and ReadCentralRecord. LocateEntryData comes last,
 * since it needs an entry already filled from its central record, and it adds the data and the
 * problem found. Nearly every test is a table of cases, and each case starts from undamaged bytes,
 * so no damage carries over to the next.
 */
#include "zip/central_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "util/coding.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

using samplekit::Descriptor;
using samplekit::EndRecords;
using samplekit::kAllZip64;
using samplekit::Zip64Fields;
using samplekit::ZipWriter;
using testing::Bytes;
using testing::DirectoryOffset;
using testing::EndRecordOffset;

// Every record at once, in the order of their local headers.
struct ListedEntries {
  DirectoryState state;
  std::vector<ArchiveEntry> entries;
};

// Start, count and end are used only when the state is kFound; otherwise the list stays empty and
// the caller checks the state alone. Each record is read where the one before it ended, so one
// wrong length would shift all that follow.
ListedEntries ReadCentralDirectory(ByteSpan archive) {
  const CentralDirectory directory = FindCentralDirectory(archive);
  ListedEntries listed{directory.state, {}};
  if (directory.state != DirectoryState::kFound) return listed;
  std::uint64_t p = directory.start;
  for (std::uint64_t i = 0; i < directory.count; ++i) {
    listed.entries.emplace_back();
    p = ReadCentralRecord(archive, p, &listed.entries.back());
  }
  // The counted records must fill the directory exactly, with no byte left over and none read past
  // its end.
  EXPECT_EQ(p, directory.end);
  // Tests that bound an entry by the next one's local_offset need this order. Records with equal
  // offsets keep their order in the directory.
  std::stable_sort(
      listed.entries.begin(), listed.entries.end(),
      [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.local_offset < b.local_offset; });
  return listed;
}

// With no bound but the archive's end on where its data may end.
bool LocateEntryData(ByteSpan archive, ArchiveEntry* entry) {
  // An overlap with the following entry goes unnoticed under this bound. Tests that care about it
  // call the function in zarvok directly with the next entry's offset.
  return zarvok::LocateEntryData(archive, entry, archive.size());
}

// Three shapes of entry: stored, deflated with its sizes in a descriptor behind the data, and
// stored with an extra field. Other tests overwrite fields by offset, so they depend on these
// names being 5 bytes long and on the first entry holding 6 bytes.
std::vector<std::uint8_t> ThreeEntries() {
  ZipWriter zip;
  // The literal is split because a hex escape takes in every hex digit after it: "\x01first" would
  // begin with the byte 0x1F and lose the f.
  zip.Add("a.wav", Bytes("\x01"
                         "first"));
  zip.Add("b.wav",
          Bytes("\x01"
                "second, deflated"),
          {.method = 8, .descriptor = Descriptor::kWithSignature});
  // Two bytes are too few for the 4-byte header of an extra block, yet the entry must still be
  // read without a problem.
  zip.Add("c.wav",
          Bytes("\x01"
                "third"),
          {.extra = {0xAA, 0xBB}});
  return zip.Finish();
}

TEST(CentralDirectoryTest, GivesEveryEntryWithItsTrueSizesAndData) {
  std::vector<std::uint8_t> archive = ThreeEntries();
  ListedEntries directory = ReadCentralDirectory(archive);
  ASSERT_EQ(directory.state, DirectoryState::kFound);
  ASSERT_EQ(directory.entries.size(), 3U);
  for (ArchiveEntry& entry : directory.entries) LocateEntryData(archive, &entry);
  EXPECT_EQ(directory.entries[0].name, "a.wav");
  EXPECT_EQ(directory.entries[1].name, "b.wav");
  EXPECT_EQ(directory.entries[1].method, 8);
  // One byte 0x01 and the 16 characters of "second, deflated".
  EXPECT_EQ(directory.entries[1].uncompressed_size, 17U);
  EXPECT_EQ(directory.entries[2].name, "c.wav");
  EXPECT_EQ(std::string(directory.entries[2].stored.begin(), directory.entries[2].stored.end()),
            "\x01"
            "third");
  for (const ArchiveEntry& entry : directory.entries) {
    EXPECT_EQ(entry.problem, EntryProblem::kNone) << entry.name;
  }
}

TEST(CentralDirectoryTest, ArchiveCommentIsSkipped) {
  std::vector<std::uint8_t> archive = ThreeEntries();
  // The false signature has 23 bytes from its start to the archive's end, enough for a 22-byte end
  // record, so room alone does not rule it out. Read as one, its comment length would be the
  // letters "en", 28,261, where a single byte follows.
  const std::string comment = "made by a test; PK\x05\x06 inside the comment";
  // The comment length is the last field of the end record, and the archive has no comment yet, so
  // it is the last two bytes. It must be set before the text is appended.
  EncodeFixed16(&archive[archive.size() - 2], static_cast<std::uint16_t>(comment.size()));
  archive.insert(archive.end(), comment.begin(), comment.end());
  EXPECT_EQ(ReadCentralDirectory(archive).state, DirectoryState::kFound);
}

TEST(CentralDirectoryTest, DirectoryThatCannotBeTrustedIsNotUsed) {
  struct DamageCase {
    const char* what;
    // A plain function pointer, so the lambdas can capture nothing and must find their targets
    // from the archive's own bytes.
    void (*damage)(std::vector<std::uint8_t>*);
    DirectoryState state;
  };
  // The state is kMissing when the cut leaves no whole end record, and kDamaged when there is one
  // but the directory it describes does not hold up.
  const DamageCase cases[] = {
      {"cut before the end record", [](std::vector<std::uint8_t>* a) { a->resize(a->size() - 5); },
       DirectoryState::kMissing},
      {"cut inside the directory",
       [](std::vector<std::uint8_t>* a) { a->resize(DirectoryOffset(*a) + 10); },
       DirectoryState::kMissing},
      {"directory offset past the end",
       [](std::vector<std::uint8_t>* a) {
         // In the end record, offset 10 is the total count of entries, 12 the directory's size and
         // 16 the directory's offset.
         EncodeFixed32(&(*a)[EndRecordOffset(*a) + 16], 0x7FFFFFF0);
       },
       DirectoryState::kDamaged},
      {"directory size past the end record",
       [](std::vector<std::uint8_t>* a) { EncodeFixed32(&(*a)[EndRecordOffset(*a) + 12], 5000); },
       DirectoryState::kDamaged},
      {"more entries counted than recorded",
       [](std::vector<std::uint8_t>* a) { EncodeFixed16(&(*a)[EndRecordOffset(*a) + 10], 4); },
       DirectoryState::kDamaged},
      {"a record without its signature",
       [](std::vector<std::uint8_t>* a) { (*a)[DirectoryOffset(*a)] = 'X'; },
       DirectoryState::kDamaged},
      {"65,535 entries counted without a ZIP64 locator, 3 recorded",
       [](std::vector<std::uint8_t>* a) { EncodeFixed16(&(*a)[EndRecordOffset(*a) + 10], 0xFFFF); },
       DirectoryState::kDamaged},
      // Not a locator, as it names no disk of one: the end record stands.
      {"ZIP64 locator that points at no ZIP64 end record",
       [](std::vector<std::uint8_t>* a) {
         std::vector<std::uint8_t> locator(zip::zip64_locator::kSize, 0);
         EncodeFixed32(locator.data(), zip::kZip64LocatorSignature);
         // The directory lies before the insertion point, so its recorded offset stays right. Only
         // the end record moves, which leaves 20 bytes between it and the end of the directory.
         a->insert(a->begin() + static_cast<long>(EndRecordOffset(*a)), locator.begin(),
                   locator.end());
       },
       DirectoryState::kFound},
  };
  for (const DamageCase& c : cases) {
    std::vector<std::uint8_t> archive = ThreeEntries();
    c.damage(&archive);
    EXPECT_EQ(ReadCentralDirectory(archive).state, c.state) << c.what;
  }
}

// Where the two headers disagree, the entry is read by the one that holds
// together, the local one first; by neither when neither does.
TEST(CentralDirectoryTest, HeadersThatDisagreeAreReadByTheOneThatHoldsTogether) {
  // The first of ThreeEntries: "a.wav", 6 bytes stored, at offset 0.
  constexpr std::size_t kRecord = 0;  // from the directory's start
  struct DisagreementCase {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>* archive, std::size_t record);
    // Bits from header_field naming what the two headers disagree on; 0 when nothing is recorded.
    std::uint8_t disagreement;
    bool read_by_local_header;
    EntryProblem problem;
    const char* name;
    std::uint64_t size;
  };
  // The first entry has a 30-byte local header and a 5-byte name, so its 6 data bytes lie at 35 to
  // 40 and the next entry starts at 41. Each case breaks one header, or both, and the expected
  // fields say which header was then used.
  const DisagreementCase cases[] = {
      {"the directory's compressed size 0",
       [](std::vector<std::uint8_t>* a, std::size_t r) {
         // A stored entry has equal sizes, so 0 against 6 rules the directory out, while the local
         // header still says 6 and 6.
         EncodeFixed32(&(*a)[r + zip::central::kCompressedSize], 0);
       },
       header_field::kSizes, true, EntryProblem::kNone, "a.wav", 6},
      {"the local header's name: both hold together, the directory is believed",
       [](std::vector<std::uint8_t>* a, std::size_t) { (*a)[zip::local::kSize] = 'X'; },
       header_field::kName, false, EntryProblem::kNone, "a.wav", 6},
      {"the local header's method: deflate data as long as they inflate to",
       [](std::vector<std::uint8_t>* a, std::size_t) {
         EncodeFixed16(&(*a)[zip::local::kMethod], zip::kMethodDeflate);
       },
       header_field::kMethod, false, EntryProblem::kNone, "a.wav", 6},
      {"the directory's method, the same",
       [](std::vector<std::uint8_t>* a, std::size_t r) {
         EncodeFixed16(&(*a)[r + zip::central::kMethod], zip::kMethodDeflate);
       },
       header_field::kMethod, true, EntryProblem::kNone, "a.wav", 6},
      {"the directory's sizes, its data ending before the next entry",
       [](std::vector<std::uint8_t>* a, std::size_t r) {
         // The two sizes agree with each other, so only the position tells: 5 bytes from 35 would
         // end at 40, one short of the next entry at 41.
         EncodeFixed32(&(*a)[r + zip::central::kCompressedSize], 5);
         EncodeFixed32(&(*a)[r + zip::central::kUncompressedSize], 5);
       },
       header_field::kSizes, true, EntryProblem::kNone, "a.wav", 6},
      {"a local data descriptor flag the directory does not have",
       [](std::vector<std::uint8_t>* a, std::size_t) {
         EncodeFixed32(&(*a)[zip::local::kCompressedSize], 0);
         EncodeFixed32(&(*a)[zip::local::kUncompressedSize], 0);
       },
       header_field::kSizes, false, EntryProblem::kNone, "a.wav", 6},
      {"the local header's sizes, stored ones that differ",
       [](std::vector<std::uint8_t>* a, std::size_t) {
         EncodeFixed32(&(*a)[zip::local::kCompressedSize], 2);
       },
       header_field::kSizes, false, EntryProblem::kNone, "a.wav", 6},
      {"the local header's sizes reaching into the next entry",
       [](std::vector<std::uint8_t>* a, std::size_t) {
         // These also agree with each other, but 7 bytes from 35 would take in byte 41, the first
         // of the next entry.
         EncodeFixed32(&(*a)[zip::local::kCompressedSize], 7);
         EncodeFixed32(&(*a)[zip::local::kUncompressedSize], 7);
       },
       header_field::kSizes, false, EntryProblem::kNone, "a.wav", 6},
      {"neither header holds together",
       [](std::vector<std::uint8_t>* a, std::size_t r) {
         // The local sizes become 2 and 6, impossible for stored data, and the directory's
         // compressed size runs far past the archive. With no header to go by, no disagreement is
         // recorded, only the problem.
         EncodeFixed32(&(*a)[zip::local::kCompressedSize], 2);
         EncodeFixed32(&(*a)[r + zip::central::kCompressedSize], 0x00FFFFFF);
       },
       0, false, EntryProblem::kLocalHeaderMismatch, "a.wav", 6},
  };
  for (const DisagreementCase& c : cases) {
    std::vector<std::uint8_t> archive = ThreeEntries();
    c.damage(&archive, DirectoryOffset(archive) + kRecord);
    ListedEntries directory = ReadCentralDirectory(archive);
    ASSERT_EQ(directory.state, DirectoryState::kFound) << c.what;
    ArchiveEntry& entry = directory.entries[0];
    // The next entry's offset is the bound here, which lets the sizes 5 and 7 be told from the
    // true 6.
    zarvok::LocateEntryData(archive, &entry, directory.entries[1].local_offset);
    EXPECT_EQ(entry.problem, c.problem) << c.what;
    EXPECT_EQ(entry.disagreement, c.disagreement) << c.what;
    EXPECT_EQ(entry.read_by_local_header, c.read_by_local_header) << c.what;
    // Name and data are compared only for an entry that could be read.
    if (c.problem != EntryProblem::kNone) continue;
    EXPECT_EQ(entry.name, c.name) << c.what;
    EXPECT_EQ(entry.stored.size(), c.size) << c.what;
    // The same address, not just equal bytes: stored is a view into the archive, which must
    // therefore outlive the entry.
    EXPECT_EQ(entry.stored.data(), archive.data() + zip::local::kSize + 5) << c.what;
  }
}

// Sizes left to a data descriptor are not compared, the local header's being
// 0; but the descriptor must stand where the directory's sizes end the data,
// else the entry is read by the descriptor behind them.
TEST(CentralDirectoryTest, LocalSizesLeftToADescriptorAreCheckedByTheDescriptor) {
  struct DescriptorCase {
    const char* what;
    std::uint32_t central_stored_size;  // 0: as written
    std::uint8_t disagreement;
    // When true, the sizes come from the descriptor, as the local header itself holds only zeros.
    bool read_by_local_header;
  };
  const DescriptorCase cases[] = {
      {"as written", 0, 0, false},
      {"the directory's compressed size 1", 1, header_field::kSizes, true},
      {"the directory's compressed size one too many", 0xFFFFFFFF, header_field::kSizes, true},
  };
  for (const DescriptorCase& c : cases) {
    std::vector<std::uint8_t> archive = ThreeEntries();
    // The second record follows the first, which takes 46 fixed bytes and 5 of name.
    const std::size_t record = DirectoryOffset(archive) + zip::central::kSize + 5;
    std::uint8_t* field = &archive[record + zip::central::kCompressedSize];
    // The deflated length is known only from the archive, so it is kept before being overwritten,
    // to be compared with the result.
    const std::uint32_t true_size = DecodeFixed32(field);
    // The table cannot hold "true size plus one" as a constant, so 0xFFFFFFFF stands for it and is
    // never written to the archive itself.
    if (c.central_stored_size == 0xFFFFFFFF) {
      EncodeFixed32(field, true_size + 1);
    } else if (c.central_stored_size != 0) {
      EncodeFixed32(field, c.central_stored_size);
    }
    ListedEntries directory = ReadCentralDirectory(archive);
    ASSERT_EQ(directory.entries.size(), 3U);
    DataDescriptorFinder descriptors(archive);
    ArchiveEntry& entry = directory.entries[1];
    // The third entry's offset limits where the second's data and descriptor may lie. The call
    // must succeed in all three cases, and must give back the true deflated size whatever the
    // directory said.
    EXPECT_TRUE(
        zarvok::LocateEntryData(archive, &entry, directory.entries[2].local_offset, &descriptors))
        << c.what;
    EXPECT_EQ(entry.disagreement, c.disagreement) << c.what;
    EXPECT_EQ(entry.read_by_local_header, c.read_by_local_header) << c.what;
    EXPECT_EQ(entry.stored.size(), true_size) << c.what;
    EXPECT_EQ(entry.uncompressed_size, 17U) << c.what;
  }
}

TEST(CentralDirectoryTest, EntriesWhoseLocalHeaderIsWrongAreMarked) {
  std::vector<std::uint8_t> archive = ThreeEntries();
  const std::size_t directory_start = DirectoryOffset(archive);
  // A central record is 46 fixed bytes, then the name; these records have nothing after their
  // 5-byte names.
  const std::size_t second_record = directory_start + 46 + 5;
  archive[30] = 'X';                                          // first local name differs,
  EncodeFixed32(&archive[18], 0x00FFFFFF);                    // and its size runs past the end
  EncodeFixed32(&archive[directory_start + 20], 0x00FFFFFF);  // as the directory's does
  EncodeFixed32(&archive[second_record + 42], 0x00FFFFFF);    // second points outside
  const std::size_t third_record = second_record + 46 + 5;
  // The third's data run past the end, by both headers.
  const std::size_t third_local = DecodeFixed32(&archive[third_record + 42]);
  // Both sizes are changed in both headers so that they agree everywhere. The entry then counts as
  // truncated, not as one whose headers disagree.
  for (std::size_t field : {third_record + 20, third_record + 24}) {
    EncodeFixed32(&archive[field], 0x00FFFFFF);
  }
  for (std::size_t field : {third_local + 18, third_local + 22}) {
    EncodeFixed32(&archive[field], 0x00FFFFFF);
  }
  ListedEntries directory = ReadCentralDirectory(archive);
  ASSERT_EQ(directory.state, DirectoryState::kFound);
  std::vector<EntryProblem> problems;
  for (ArchiveEntry& entry : directory.entries) {
    LocateEntryData(archive, &entry);
    problems.push_back(entry.problem);
  }
  // The results follow local offsets, not the order in the directory: the second entry now claims
  // offset 0x00FFFFFF and so comes last, after the third.
  EXPECT_EQ(problems,
            (std::vector<EntryProblem>{EntryProblem::kLocalHeaderMismatch, EntryProblem::kTruncated,
                                       EntryProblem::kBadLocalHeader}));
}

// Where the writer's ZIP64 end records lie.
std::size_t Zip64LocatorOffset(const std::vector<std::uint8_t>& archive) {
  // Valid only for archives finished with EndRecords::kZip64, where the ZIP64 end record, the
  // locator and the classic end record follow one another without a gap.
  return EndRecordOffset(archive) - zip::zip64_locator::kSize;
}

std::size_t Zip64EndOffset(const std::vector<std::uint8_t>& archive) {
  return Zip64LocatorOffset(archive) - zip::zip64_end_record::kSize;
}

TEST(CentralDirectoryTest, Zip64ArchivesAreReadWholeWhateverTheyLeaveToZip64Fields) {
  struct Zip64Case {
    const char* what;
    Zip64Fields fields;
    EndRecords end;
    std::uint16_t method;
    Descriptor descriptor;
  };
  // A ZIP64 block holds only the values whose 32-bit fields are marked, in a fixed order:
  // uncompressed size, compressed size, offset. With only the offset marked, it is therefore the
  // first value in the block instead of the third, 16 bytes in.
  const Zip64Case cases[] = {
      {"every field, ZIP64 end records", kAllZip64, EndRecords::kZip64, 0, Descriptor::kNone},
      {"every field, classic end record", kAllZip64, EndRecords::kClassic, 0, Descriptor::kNone},
      {"no field, ZIP64 end records", {}, EndRecords::kZip64, 0, Descriptor::kNone},
      {"only the offset", {.local_offset = true}, EndRecords::kClassic, 8, Descriptor::kNone},
      {"only the compressed size",
       {.compressed_size = true},
       EndRecords::kZip64,
       8,
       Descriptor::kNone},
      {"sizes, with descriptors",
       {true, true, false},
       EndRecords::kZip64,
       8,
       Descriptor::kWithSignature},
  };
  const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav"};
  // The empty third entry checks that a size of 0 is read as a real size, both from plain fields
  // and from a ZIP64 block.
  const std::vector<std::string> data = {
      "\x01"
      "first",
      "\x01second, a bit longer", ""};
  for (const Zip64Case& c : cases) {
    ZipWriter zip;
    for (std::size_t i = 0; i < names.size(); ++i) {
      zip.Add(names[i], Bytes(data[i]),
              {.method = c.method, .descriptor = c.descriptor, .zip64 = c.fields});
    }
    std::vector<std::uint8_t> archive = zip.Finish(c.end);
    ListedEntries directory = ReadCentralDirectory(archive);
    ASSERT_EQ(directory.state, DirectoryState::kFound) << c.what;
    ASSERT_EQ(directory.entries.size(), names.size()) << c.what;
    for (std::size_t i = 0; i < names.size(); ++i) {
      ArchiveEntry& entry = directory.entries[i];
      EXPECT_TRUE(LocateEntryData(archive, &entry)) << c.what << ": " << entry.name;
      EXPECT_EQ(entry.name, names[i]) << c.what;
      EXPECT_EQ(entry.uncompressed_size, data[i].size()) << c.what << ": " << entry.name;
      EXPECT_EQ(entry.stored.size(), entry.stored_size) << c.what << ": " << entry.name;
      // Nothing here inflates data, so only stored entries can be compared byte for byte.
      if (c.method == 0) {
        EXPECT_EQ(std::string(entry.stored.begin(), entry.stored.end()), data[i]) << c.what;
      }
    }
  }
}

TEST(CentralDirectoryTest, Zip64FieldsThatAreMissingOrOutOfRangeAreCaught) {
  // One entry; its central record's ZIP64 values lie 4 bytes into its extra field.
  const std::string name = "a.wav";
  // 46 bytes of fixed record, 5 of name and 4 of block header put the values 55 bytes into the
  // record, with the uncompressed size at 0, the compressed size at 8 and the offset at 16 from
  // there.
  const std::size_t values = zip::central::kSize + name.size() + zip::extra_block::kHeaderSize;
  constexpr std::uint64_t k4GiB = 1ULL << 32;
  struct FieldCase {
    const char* what;
    Zip64Fields fields;
    void (*damage)(std::vector<std::uint8_t>* archive, std::size_t record, std::size_t values);
    EntryProblem problem;
    std::uint64_t uncompressed_size;
    bool sizes = false;  // the damage is to the sizes, which the local block holds too
  };
  const FieldCase cases[] = {
      {"a marked size without a ZIP64 block",
       {},
       [](std::vector<std::uint8_t>* a, std::size_t record, std::size_t) {
         // The marker says the true size is in a ZIP64 block, but the record has none. The
         // uncompressed size is unmarked, so it still reads as 6.
         EncodeFixed32(&(*a)[record + zip::central::kCompressedSize], zip::kZip64Marker32);
       },
       EntryProblem::kZip64FieldMissing,
       6},
      {"three fields marked, two values",
       {true, true, false},
       [](std::vector<std::uint8_t>* a, std::size_t record, std::size_t) {
         // Three marked fields need 24 bytes of values and the block has 16, so the offset cannot
         // be found.
         EncodeFixed32(&(*a)[record + zip::central::kLocalHeaderOffset], zip::kZip64Marker32);
       },
       EntryProblem::kZip64FieldMissing,
       6},
      {"a compressed size 4 GiB past the true one", kAllZip64,
       [](std::vector<std::uint8_t>* a, std::size_t, std::size_t v) {
         // Cut to 32 bits, the sum would be the true 6 again, so this passes only if all 64 bits
         // are used.
         EncodeFixed64(&(*a)[v + 8], DecodeFixed64(&(*a)[v + 8]) + k4GiB);
       },
       EntryProblem::kTruncated, 6, true},
      {"an offset 4 GiB past the true one", kAllZip64,
       [](std::vector<std::uint8_t>* a, std::size_t, std::size_t v) {
         // The true offset is 0. Its low 32 bits stay 0, which would lead a reader that drops the
         // upper half to a perfectly good local header.
         EncodeFixed64(&(*a)[v + 16], DecodeFixed64(&(*a)[v + 16]) + k4GiB);
       },
       EntryProblem::kBadLocalHeader, 6},
      {"an uncompressed size past 4 GiB", kAllZip64,
       [](std::vector<std::uint8_t>* a, std::size_t, std::size_t v) {
         // Both headers give the same large value, so there is no disagreement to settle and the
         // entry keeps all 64 bits of it.
         EncodeFixed64(&(*a)[v], k4GiB + 6);
       },
       EntryProblem::kNone, k4GiB + 6, true},
  };
  for (const FieldCase& c : cases) {
    ZipWriter zip;
    zip.Add(name, Bytes("\x01sound"), {.zip64 = c.fields});
    std::vector<std::uint8_t> archive = zip.Finish();
    const std::size_t record = DirectoryOffset(archive);
    c.damage(&archive, record, record + values);
    // The local header's block holds the two sizes, in the same order.
    if (c.sizes) c.damage(&archive, 0, zip::local::kSize + name.size() + 4);
    ListedEntries directory = ReadCentralDirectory(archive);
    ASSERT_EQ(directory.state, DirectoryState::kFound) << c.what;
    ArchiveEntry& entry = directory.entries[0];
    LocateEntryData(archive, &entry);
    EXPECT_EQ(entry.problem, c.problem) << c.what;
    EXPECT_EQ(entry.uncompressed_size, c.uncompressed_size) << c.what;
  }
}

TEST(CentralDirectoryTest, Zip64EndRecordsAreTrustedOnlyWhenTheyHoldTogether) {
  namespace end64 = zip::zip64_end_record;
  struct EndCase {
    const char* what;
    // The archive starts with a classic end record holding markers, so the ZIP64 records alone say
    // where the directory is, unless a case fills the classic fields in.
    void (*damage)(std::vector<std::uint8_t>*);
    DirectoryState state;
  };
  const EndCase cases[] = {
      {"as written", [](std::vector<std::uint8_t>*) {}, DirectoryState::kFound},
      {"classic fields holding the same values",
       [](std::vector<std::uint8_t>* a) {
         const std::size_t end = EndRecordOffset(*a);
         const std::size_t zip64_end = Zip64EndOffset(*a);
         // A classic field that is not a marker must match its ZIP64 counterpart; here the count
         // of 3 and the size both do.
         EncodeFixed16(&(*a)[end + zip::end_record::kTotalEntries], 3);
         EncodeFixed32(
             &(*a)[end + zip::end_record::kDirectorySize],
             static_cast<std::uint32_t>(DecodeFixed64(&(*a)[zip64_end + end64::kDirectorySize])));
       },
       DirectoryState::kFound},
      {"a classic count that disagrees",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed16(&(*a)[EndRecordOffset(*a) + zip::end_record::kTotalEntries], 2);
       },
       DirectoryState::kDamaged},
      {"a classic directory offset that disagrees",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed32(&(*a)[EndRecordOffset(*a) + zip::end_record::kDirectoryOffset], 0);
       },
       DirectoryState::kDamaged},
      {"a locator pointing past the archive",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed64(&(*a)[Zip64LocatorOffset(*a) + zip::zip64_locator::kEndRecordOffset],
                       1ULL << 40);
       },
       DirectoryState::kDamaged},
      {"a ZIP64 end record without its signature",
       [](std::vector<std::uint8_t>* a) { (*a)[Zip64EndOffset(*a)] = 'X'; },
       DirectoryState::kDamaged},
      {"a ZIP64 directory offset one byte off",
       [](std::vector<std::uint8_t>* a) {
         std::uint8_t* field = &(*a)[Zip64EndOffset(*a) + end64::kDirectoryOffset];
         EncodeFixed64(field, DecodeFixed64(field) + 1);
       },
       DirectoryState::kDamaged},
      {"a directory reaching into the ZIP64 end record",
       [](std::vector<std::uint8_t>* a) {
         // The directory ends right where the ZIP64 end record starts, so one byte more makes the
         // two overlap.
         std::uint8_t* field = &(*a)[Zip64EndOffset(*a) + end64::kDirectorySize];
         EncodeFixed64(field, DecodeFixed64(field) + 1);
       },
       DirectoryState::kDamaged},
      // A locator and a ZIP64 end record wrong in one field are not believed,
      // and the classic record, all markers, places no directory.
      {"a locator naming disk 1",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed32(&(*a)[Zip64LocatorOffset(*a) + zip::zip64_locator::kEndRecordDisk], 1);
       },
       DirectoryState::kDamaged},
      {"a locator of two disks",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed32(&(*a)[Zip64LocatorOffset(*a) + zip::zip64_locator::kDiskCount], 2);
       },
       DirectoryState::kDamaged},
      {"a ZIP64 end record whose size ends it before the locator",
       [](std::vector<std::uint8_t>* a) {
         // This field leaves out the signature and itself, 12 bytes, so the right value for a
         // 56-byte record is 44. With 40 the record would end 4 bytes before the locator, and with
         // 48, in the next case, 4 bytes inside it.
         EncodeFixed64(&(*a)[Zip64EndOffset(*a) + end64::kRecordSize], 40);
       },
       DirectoryState::kDamaged},
      {"a ZIP64 end record whose size runs past the locator",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed64(&(*a)[Zip64EndOffset(*a) + end64::kRecordSize], 48);
       },
       DirectoryState::kDamaged},
      {"a ZIP64 end record of disk 1",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed32(&(*a)[Zip64EndOffset(*a) + end64::kThisDisk], 1);
       },
       DirectoryState::kDamaged},
      {"a ZIP64 directory on disk 1",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed32(&(*a)[Zip64EndOffset(*a) + end64::kDirectoryDisk], 1);
       },
       DirectoryState::kDamaged},
      {"fewer entries on this disk than in all",
       [](std::vector<std::uint8_t>* a) {
         // An archive kept on one disk has all its entries there, so 2 on this disk against 3 in
         // all cannot be right.
         EncodeFixed64(&(*a)[Zip64EndOffset(*a) + end64::kEntriesOnThisDisk], 2);
       },
       DirectoryState::kDamaged},
      // Wrong in a field the classic record gives whole: that record stands.
      {"a classic record with every value, the locator of two disks",
       [](std::vector<std::uint8_t>* a) {
         const std::size_t end = EndRecordOffset(*a);
         const std::size_t zip64_end = Zip64EndOffset(*a);
         EncodeFixed16(&(*a)[end + zip::end_record::kTotalEntries], 3);
         // With the count above, these two fill in everything needed to place the directory, so
         // nothing has to be taken from the ZIP64 records.
         for (const auto& [field, field64] :
              {std::pair{zip::end_record::kDirectorySize, end64::kDirectorySize},
               std::pair{zip::end_record::kDirectoryOffset, end64::kDirectoryOffset}}) {
           EncodeFixed32(&(*a)[end + field],
                         static_cast<std::uint32_t>(DecodeFixed64(&(*a)[zip64_end + field64])));
         }
         EncodeFixed32(&(*a)[Zip64LocatorOffset(*a) + zip::zip64_locator::kDiskCount], 2);
       },
       DirectoryState::kFound},
      {"a trillion entries counted",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed64(&(*a)[Zip64EndOffset(*a) + end64::kTotalEntries], 1ULL << 40);
       },
       DirectoryState::kDamaged},
      // More than any vector can hold: where the system promises memory it
      // does not have, a trillion is reserved, and only this fails everywhere.
      {"2^62 entries counted",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed64(&(*a)[Zip64EndOffset(*a) + end64::kTotalEntries], 1ULL << 62);
       },
       DirectoryState::kDamaged},
  };
  for (const EndCase& c : cases) {
    ZipWriter zip;
    zip.Add("a.wav", Bytes("\x01"
                           "first"));
    // Only this entry uses a ZIP64 block, between two plain ones, so marked and plain records must
    // be read side by side in one directory.
    zip.Add("b.wav", Bytes("\x01second"), {.zip64 = kAllZip64});
    zip.Add("c.wav", Bytes("\x01third"));
    std::vector<std::uint8_t> archive = zip.Finish(EndRecords::kZip64);
    c.damage(&archive);
    ListedEntries directory = ReadCentralDirectory(archive);
    EXPECT_EQ(directory.state, c.state) << c.what;
    if (c.state == DirectoryState::kFound) {
      EXPECT_EQ(directory.entries.size(), 3U) << c.what;
    }
  }
}

// The bytes of a ZIP64 locator: its signature, the disk of the ZIP64 end
// record, that record's offset, the number of disks.
std::string LocatorBytes(std::uint32_t disk, std::uint64_t offset, std::uint32_t disks) {
  // The length is given outright because the bytes contain zeros, at which a plain C string would
  // end.
  std::string bytes(zip::zip64_locator::kSize, '\0');
  auto* at = reinterpret_cast<std::uint8_t*>(bytes.data());
  EncodeFixed32(at, zip::kZip64LocatorSignature);
  EncodeFixed32(at + zip::zip64_locator::kEndRecordDisk, disk);
  EncodeFixed64(at + zip::zip64_locator::kEndRecordOffset, offset);
  EncodeFixed32(at + zip::zip64_locator::kDiskCount, disks);
  return bytes;
}

// The bytes of a ZIP64 end record of one disk, its recorded size as given.
std::string Zip64EndBytes(std::uint64_t record_size, std::uint64_t count, std::uint64_t start,
                          std::uint64_t length) {
  namespace end64 = zip::zip64_end_record;
  // Disk numbers and the other fields not set below stay 0, and the count goes into both count
  // fields, so the record agrees with itself.
  std::string bytes(end64::kSize, '\0');
  auto* at = reinterpret_cast<std::uint8_t*>(bytes.data());
  EncodeFixed32(at, zip::kZip64EndRecordSignature);
  EncodeFixed64(at + end64::kRecordSize, record_size);
  EncodeFixed64(at + end64::kEntriesOnThisDisk, count);
  EncodeFixed64(at + end64::kTotalEntries, count);
  EncodeFixed64(at + end64::kDirectorySize, length);
  EncodeFixed64(at + end64::kDirectoryOffset, start);
  return bytes;
}

// One stored entry "\x01sound" named `name`, its central record given
// `central_extra` and, when not empty, the comment `comment`.
std::vector<std::uint8_t> OneEntry(const std::string& name, const std::string& central_extra = "",
                                   const std::string& comment = "") {
  ZipWriter zip;
  zip.Add(name, Bytes("\x01sound"),
          {.central_extra = std::vector<std::uint8_t>(central_extra.begin(), central_extra.end())});
  std::vector<std::uint8_t> archive = zip.Finish();
  const std::size_t record = DirectoryOffset(archive);
  const std::size_t end = EndRecordOffset(archive);
  // The comment is the last part of a central record. With a single record, that puts it directly
  // before the end record, where a real ZIP64 locator would be.
  EncodeFixed16(&archive[record + zip::central::kCommentLength],
                static_cast<std::uint16_t>(comment.size()));
  std::uint8_t* size = &archive[end + zip::end_record::kDirectorySize];
  // The directory grows by the comment, so its stated size must too, or the record would run past
  // its end.
  EncodeFixed32(size, DecodeFixed32(size) + static_cast<std::uint32_t>(comment.size()));
  // This comes last because inserting may move the vector's memory, leaving size dangling, and
  // shifts the end record away from end. The directory's offset needs no change, as the directory
  // starts before the insertion.
  archive.insert(archive.begin() + static_cast<long>(end), comment.begin(), comment.end());
  return archive;
}

// Where OneEntry's central record puts the first byte of a name `name_length`
// long, and of an extra field after it.
std::uint64_t NameOffset(std::size_t name_length) {
  // Before the name come the 30-byte local header, the local copy of the name, the 6 bytes of data
  // and the 46 fixed bytes of the central record. For a name of 76 bytes that is 30 + 76 + 6 + 46
  // = 158.
  return zip::local::kSize + name_length + 6 + zip::central::kSize;
}

// Bytes that end the last record, just before the end record, may hold the
// signatures of the ZIP64 records; they are a name, a comment or an extra
// field all the same, unless a locator and a ZIP64 end record hold together.
TEST(CentralDirectoryTest, Zip64SignaturesInsideARecordAreNotZip64Records) {
  const std::string zeros(16, '\0');
  // The second signature and the 16 zeros make exactly 20 bytes, a locator's length, so at the end
  // of the last record they lie just where a locator is looked for.
  const std::string record_and_locator = "PK\x06\x06PK\x06\x07" + zeros;
  // A ZIP64 end record and a locator pointing at it, both inside a name 76
  // bytes long, with the fields given.
  const auto forged = [](std::uint64_t record_size, std::uint64_t count, std::uint32_t disks) {
    const std::uint64_t at = NameOffset(zip::zip64_end_record::kSize + zip::zip64_locator::kSize);
    // Start and length describe the real directory: it begins at 158 - 46 = 112 and is 122 bytes
    // long, so it ends at 234. The forged record, at 158, is therefore inside it, and that tells
    // it from a real one even when its other fields are right.
    return Zip64EndBytes(record_size, count, NameOffset(76) - zip::central::kSize, 46 + 76) +
           LocatorBytes(0, at, disks);
  };
  // An extra block of an id no one reads, holding `body`.
  const auto block = [](const std::string& body) {
    // The two question marks keep room for the block's 16-bit length, which is filled in next.
    // With a right length the extra field is well formed, and only the body is out of the
    // ordinary.
    std::string bytes = "\xfe\xca??" + body;
    EncodeFixed16(reinterpret_cast<std::uint8_t*>(&bytes[2]),
                  static_cast<std::uint16_t>(body.size()));
    return bytes;
  };
  struct SignatureCase {
    const char* what;
    std::vector<std::uint8_t> archive;
  };
  // The first cases carry bare signatures, the later ones locators and records with more and more
  // of their fields right. All must end the same way, with the classic end record used and the one
  // entry read whole.
  const SignatureCase cases[] = {
      {"the ZIP64 end record's signature as the name", OneEntry("PK\x06\x06")},
      {"both signatures and zeros as the name", OneEntry(record_and_locator)},
      {"both in the name, after a path", OneEntry("sound/" + record_and_locator)},
      {"both in an extra field", OneEntry("a.wav", block(record_and_locator))},
      {"both in the record's comment", OneEntry("a.wav", "", record_and_locator)},
      {"a locator of disk 0 of 0 in the comment", OneEntry("a.wav", "", LocatorBytes(0, 0, 0))},
      {"a locator on disk 1", OneEntry("a.wav", "", LocatorBytes(1, 0, 1))},
      {"a locator of two disks", OneEntry("a.wav", "", LocatorBytes(0, 0, 2))},
      {"a locator pointing at the local header", OneEntry("a.wav", "", LocatorBytes(0, 0, 1))},
      // The name holds a ZIP64 end record and a locator for it; the record
      // lies inside the directory it would place, and so is none.
      {"a forged ZIP64 end record", OneEntry(forged(44, 1, 1))},
      {"a forged ZIP64 end record counting no entry", OneEntry(forged(44, 0, 1))},
      {"a forged ZIP64 end record of the wrong size", OneEntry(forged(40, 1, 1))},
      {"a forged ZIP64 end record behind a locator of two disks", OneEntry(forged(44, 1, 2))},
  };
  for (const SignatureCase& c : cases) {
    ListedEntries directory = ReadCentralDirectory(c.archive);
    ASSERT_EQ(directory.state, DirectoryState::kFound) << c.what;
    ASSERT_EQ(directory.entries.size(), 1U) << c.what;
    ArchiveEntry& entry = directory.entries[0];
    EXPECT_TRUE(LocateEntryData(c.archive, &entry)) << c.what;
    EXPECT_EQ(entry.problem, EntryProblem::kNone) << c.what;
    // The odd bytes are in the local name as well when they are part of the name, so the two
    // headers still agree.
    EXPECT_EQ(entry.disagreement, 0) << c.what;
    EXPECT_EQ(std::string(entry.stored.begin(), entry.stored.end()), "\x01sound") << c.what;
  }
}

// Writers that add no ZIP64 records let the 16-bit count wrap; the records
// that fill the directory exactly, as many as the count modulo 65,536, are
// the whole directory.
TEST(CentralDirectoryTest, ACountThatWrappedIsTakenWhenTheRecordsFillTheDirectory) {
  // Being constexpr, it can be used in the lambdas below without a capture, which keeps them
  // convertible to function pointers.
  constexpr std::size_t kEntries = 80'000;  // counted as 14,464
  ZipWriter zip;
  for (std::size_t i = 0; i < kEntries; ++i) zip.Add(std::to_string(i), Bytes("x"));
  // Built once and copied for each case, as adding 80,000 entries is the slow part.
  const std::vector<std::uint8_t> written = zip.Finish();
  // Makes sure the writer let the count wrap; otherwise the cases below would test something else.
  ASSERT_EQ(DecodeFixed16(&written[EndRecordOffset(written) + zip::end_record::kTotalEntries]),
            kEntries % 65'536);
  struct WrapCase {
    const char* what;
    void (*change)(std::vector<std::uint8_t>*);
    DirectoryState state;
  };
  const WrapCase cases[] = {
      {"as written", [](std::vector<std::uint8_t>*) {}, DirectoryState::kFound},
      {"counted one more",
       [](std::vector<std::uint8_t>* a) {
         // The 80,000 records leave 14,464 modulo 65,536, so a count of 14,465 fits no number of
         // records that fills the directory. The same goes for 14,463 below.
         EncodeFixed16(&(*a)[EndRecordOffset(*a) + zip::end_record::kTotalEntries],
                       kEntries % 65'536 + 1);
       },
       DirectoryState::kDamaged},
      {"counted one fewer",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed16(&(*a)[EndRecordOffset(*a) + zip::end_record::kTotalEntries],
                       kEntries % 65'536 - 1);
       },
       DirectoryState::kDamaged},
      {"a byte past the records inside the stated size",
       [](std::vector<std::uint8_t>* a) {
         const std::size_t end = EndRecordOffset(*a);
         std::uint8_t* size = &(*a)[end + zip::end_record::kDirectorySize];
         // The stated size grows along with the inserted byte, so the directory still reaches the
         // end record, but its records stop one byte short of that. The pointer is used before the
         // insertion, which may invalidate it.
         EncodeFixed32(size, DecodeFixed32(size) + 1);
         a->insert(a->begin() + static_cast<long>(end), 0);
       },
       DirectoryState::kDamaged},
  };
  for (const WrapCase& c : cases) {
    std::vector<std::uint8_t> archive = written;
    c.change(&archive);
    const CentralDirectory directory = FindCentralDirectory(archive);
    EXPECT_EQ(directory.state, c.state) << c.what;
    if (c.state != DirectoryState::kFound) continue;
    // The count given is the true 80,000, not the wrapped number in the end record.
    EXPECT_EQ(directory.count, kEntries) << c.what;
    EXPECT_EQ(directory.end, EndRecordOffset(archive)) << c.what;
    ArchiveEntry last;
    std::uint64_t p = directory.start;
    // One entry is reused to save memory, so after the loop it holds the last record. Its name can
    // only be 79999 if every step before it landed on the start of a record.
    for (std::size_t i = 0; i < kEntries; ++i) p = ReadCentralRecord(archive, p, &last);
    EXPECT_EQ(last.name, std::to_string(kEntries - 1)) << c.what;
  }
}

TEST(CentralDirectoryTest, CountOf65535WithoutLocatorIsPlainAndMoreNeedZip64) {
  struct CountCase {
    std::size_t entries;
    EndRecords end;
  };
  // 65,535 is also the value that marks a count as moved to the ZIP64 record, so without a locator
  // it must be taken as it stands. 65,537 does not fit in 16 bits and would wrap to 1.
  for (const CountCase& c :
       {CountCase{65'535, EndRecords::kClassic}, CountCase{65'537, EndRecords::kZip64}}) {
    ZipWriter zip;
    for (std::size_t i = 0; i < c.entries; ++i) zip.Add(std::to_string(i), Bytes("x"));
    std::vector<std::uint8_t> archive = zip.Finish(c.end);
    ListedEntries directory = ReadCentralDirectory(archive);
    ASSERT_EQ(directory.state, DirectoryState::kFound) << c.entries;
    ASSERT_EQ(directory.entries.size(), c.entries);
    // The names are the numbers from 0 in the order of writing, so the last name shows that none
    // was skipped or read twice.
    EXPECT_EQ(directory.entries.back().name, std::to_string(c.entries - 1));
    EXPECT_TRUE(LocateEntryData(archive, &directory.entries.back()));
  }
}

}  // namespace
}  // namespace zarvok
