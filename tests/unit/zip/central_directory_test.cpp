#include "zip/central_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "util/coding.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

using samplekit::Descriptor;
using samplekit::ZipWriter;
using testing::Bytes;
using testing::DirectoryOffset;
using testing::EndRecordOffset;

std::vector<std::uint8_t> ThreeEntries() {
  ZipWriter zip;
  zip.Add("a.wav", Bytes("\x01"
                         "first"));
  zip.Add("b.wav",
          Bytes("\x01"
                "second, deflated"),
          {.method = 8, .descriptor = Descriptor::kWithSignature});
  zip.Add("c.wav",
          Bytes("\x01"
                "third"),
          {.extra = {0xAA, 0xBB}});
  return zip.Finish();
}

TEST(CentralDirectoryTest, GivesEveryEntryWithItsTrueSizesAndData) {
  std::vector<std::uint8_t> archive = ThreeEntries();
  CentralDirectory directory = ReadCentralDirectory(archive);
  ASSERT_EQ(directory.state, DirectoryState::kFound);
  ASSERT_EQ(directory.entries.size(), 3U);
  for (ArchiveEntry& entry : directory.entries) LocateEntryData(archive, &entry);
  EXPECT_EQ(directory.entries[0].name, "a.wav");
  EXPECT_EQ(directory.entries[1].name, "b.wav");
  EXPECT_EQ(directory.entries[1].method, 8);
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
  const std::string comment = "made by a test; PK\x05\x06 inside the comment";
  EncodeFixed16(&archive[archive.size() - 2], static_cast<std::uint16_t>(comment.size()));
  archive.insert(archive.end(), comment.begin(), comment.end());
  EXPECT_EQ(ReadCentralDirectory(archive).state, DirectoryState::kFound);
}

TEST(CentralDirectoryTest, DirectoryThatCannotBeTrustedIsNotUsed) {
  struct DamageCase {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>*);
    DirectoryState state;
  };
  const DamageCase cases[] = {
      {"cut before the end record", [](std::vector<std::uint8_t>* a) { a->resize(a->size() - 5); },
       DirectoryState::kMissing},
      {"cut inside the directory",
       [](std::vector<std::uint8_t>* a) { a->resize(DirectoryOffset(*a) + 10); },
       DirectoryState::kMissing},
      {"directory offset past the end",
       [](std::vector<std::uint8_t>* a) {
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
      {"ZIP64 marker in the end record",
       [](std::vector<std::uint8_t>* a) { EncodeFixed16(&(*a)[EndRecordOffset(*a) + 10], 0xFFFF); },
       DirectoryState::kZip64},
      {"ZIP64 locator before the end record",
       [](std::vector<std::uint8_t>* a) {
         std::vector<std::uint8_t> locator(zip::end_record::kZip64LocatorSize, 0);
         EncodeFixed32(locator.data(), zip::kZip64LocatorSignature);
         a->insert(a->begin() + static_cast<long>(EndRecordOffset(*a)), locator.begin(),
                   locator.end());
       },
       DirectoryState::kZip64},
  };
  for (const DamageCase& c : cases) {
    std::vector<std::uint8_t> archive = ThreeEntries();
    c.damage(&archive);
    EXPECT_EQ(ReadCentralDirectory(archive).state, c.state) << c.what;
  }
}

TEST(CentralDirectoryTest, LocalHeaderThatNamesAnotherEntryOrMethodIsCaught) {
  struct MismatchCase {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>*);
  };
  const MismatchCase cases[] = {
      {"name", [](std::vector<std::uint8_t>* a) { (*a)[zip::local::kSize] = 'X'; }},
      {"method",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed16(&(*a)[zip::local::kMethod], zip::kMethodDeflate);
       }},
  };
  for (const MismatchCase& c : cases) {
    std::vector<std::uint8_t> archive = ThreeEntries();
    c.damage(&archive);
    CentralDirectory directory = ReadCentralDirectory(archive);
    ASSERT_EQ(directory.state, DirectoryState::kFound) << c.what;
    LocateEntryData(archive, &directory.entries[0]);
    EXPECT_EQ(directory.entries[0].problem, EntryProblem::kLocalHeaderMismatch) << c.what;
  }
}

TEST(CentralDirectoryTest, EntriesWhoseLocalHeaderIsWrongAreMarked) {
  std::vector<std::uint8_t> archive = ThreeEntries();
  const std::size_t directory_start = DirectoryOffset(archive);
  const std::size_t second_record = directory_start + 46 + 5;
  archive[30] = 'X';                                        // first local name differs
  EncodeFixed32(&archive[second_record + 42], 0x00FFFFFF);  // second points outside
  const std::size_t third_record = second_record + 46 + 5;
  EncodeFixed32(&archive[third_record + 20], 0x00FFFFFF);  // third's data run past the end
  CentralDirectory directory = ReadCentralDirectory(archive);
  ASSERT_EQ(directory.state, DirectoryState::kFound);
  std::vector<EntryProblem> problems;
  for (ArchiveEntry& entry : directory.entries) {
    LocateEntryData(archive, &entry);
    problems.push_back(entry.problem);
  }
  EXPECT_EQ(problems,
            (std::vector<EntryProblem>{EntryProblem::kLocalHeaderMismatch, EntryProblem::kTruncated,
                                       EntryProblem::kBadLocalHeader}));
}

}  // namespace
}  // namespace zarvok
