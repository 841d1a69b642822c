/*
 * Builds small archives with ZipWriter whose headers carry a Unicode path field, then checks which
 * name the readers report. The field holds a CRC-32 of the header name it was made for, and its
 * UTF-8 name counts only while that checksum matches the name beside it. Field makes good or stale
 * fields, and ZipEntryOptions places them in the local header, the central record or both.
 * EntrySource is tested on whole archives, LocalEntryWalk on local entries alone, and
 * UnicodePathName directly on raw extra field bytes.
 */
#include "zip/unicode_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "zip/entry_source.h"
#include "zip/local_entry_walk.h"
#include "zip/zip_codec.h"

namespace zarvok {
namespace {

using samplekit::UnicodePathField;
using samplekit::ZipEntryOptions;
using samplekit::ZipWriter;
using testing::Bytes;

// "sound/café.wav" in code page 437, and as another writer's code page spells it.
const std::string kCp437Name = "sound/caf\x82.wav";
// Both hex escapes end at the dot, which is no hex digit, so the two names differ in a single
// byte. That is enough for a field made for one to fail against the other.
const std::string kLatin1Name = "sound/caf\xe9.wav";
const std::string kUtf8Name = "sound/ドア.wav";

// Lets a case give a field the checksum of some other name than the header's, which makes it stale
// in a controlled way.
std::uint32_t Crc32Of(const std::string& text) {
  return Crc32(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// With `crc` left empty the field matches `header_name`; a given value replaces the checksum, so
// that the field no longer vouches for that name.
std::vector<std::uint8_t> Field(const std::string& header_name, const std::string& utf8 = kUtf8Name,
                                std::optional<std::uint32_t> crc = {}) {
  return UnicodePathField(header_name, utf8, crc);
}

TEST(UnicodePathTest, AFieldWhoseCrcMatchesItsHeaderNameNamesTheEntry) {
  struct NameCase {
    const char* what;
    std::string local_name;
    ZipEntryOptions options;
    std::string name;  // the entry's, as read
    bool name_utf8;
    // 0 where both headers come to one text, even if their bytes differ; header_field::kName where
    // the texts differ.
    std::uint8_t disagreement;
  };
  const NameCase cases[] = {
      {"in both headers",
       kCp437Name,
       {.extra = Field(kCp437Name), .central_extra = Field(kCp437Name)},
       kUtf8Name,
       true,
       0},
      {"stale in both headers: the header name stands",
       kCp437Name,
       {.extra = Field(kCp437Name, kUtf8Name, 0x12345678),
        .central_extra = Field(kCp437Name, kUtf8Name, 0x12345678)},
       kCp437Name,
       false,
       0},
      {"only in the central directory",
       kCp437Name,
       {.central_extra = Field(kCp437Name)},
       kUtf8Name,
       true,
       0},
      {"only in the local header", kCp437Name, {.extra = Field(kCp437Name)}, kUtf8Name, true, 0},
      {"explaining two spellings of the name",
       kLatin1Name,
       {.extra = Field(kLatin1Name, "sound/café.wav"),
        .central_extra = Field(kCp437Name, "sound/café.wav"),
        .central_name = kCp437Name},
       "sound/café.wav",
       true,
       0},
      {"explaining one spelling of two: they disagree, the directory is believed",
       kLatin1Name,
       {.central_extra = Field(kCp437Name, "sound/café.wav"), .central_name = kCp437Name},
       "sound/café.wav",
       true,
       header_field::kName},
      // Each header's name read by its own rules: the local one by its field,
      // the central one (its field stale) in code page 437. One text.
      {"explaining one header's name, the other's in code page 437",
       "sound/File 2 - xx.wav",
       {.extra = Field("sound/File 2 - xx.wav", "sound/File 2 - ö.wav"),
        .central_extra = Field("sound/File 2 - \x94.wav", "sound/File 2 - ö.wav",
                               Crc32Of("sound/File 2 - xx.wav")),
        .central_name = "sound/File 2 - \x94.wav"},
       "sound/File 2 - ö.wav",
       true,
       0},
      {"spelling one stored name as two texts: they disagree, the directory is believed",
       "sound/x.wav",
       {.extra = Field("sound/x.wav", "sound/l.wav"),
        .central_extra = Field("sound/x.wav", "sound/c.wav")},
       "sound/c.wav",
       true,
       header_field::kName},
      {"of a version not known",
       kCp437Name,
       {.central_extra =
            [] {
              std::vector<std::uint8_t> field = Field(kCp437Name);
              // Byte 4 is the version, after the two-byte id and two-byte size. Checksum and name
              // stay good, so only the version can cause the field to be ignored.
              field[4] = 2;
              return field;
            }()},
       kCp437Name,
       false,
       0},
  };
  for (const NameCase& c : cases) {
    ZipWriter zip;
    zip.Add(c.local_name, Bytes("\x01sound"), c.options);
    zip.Add("after.wav", Bytes("\x01sound"));
    const std::vector<std::uint8_t> archive = zip.Finish();
    EntrySource source(archive);
    // Checked first, since the cases about central records prove nothing unless the directory was
    // found.
    ASSERT_EQ(source.directory(), DirectoryState::kFound) << c.what;
    ArchiveEntry entry;
    ASSERT_TRUE(source.Next(&entry)) << c.what;
    EXPECT_EQ(entry.problem, EntryProblem::kNone) << c.what;
    EXPECT_EQ(entry.name, c.name) << c.what;
    EXPECT_EQ(entry.name_utf8, c.name_utf8) << c.what;
    EXPECT_EQ(entry.disagreement, c.disagreement) << c.what;
    // The data follow the extra field, so intact bytes also show that its length was skipped
    // correctly.
    EXPECT_EQ(std::string(entry.stored.begin(), entry.stored.end()), "\x01sound") << c.what;
  }
}

TEST(UnicodePathTest, TheLocalWalkReadsTheFieldToo) {
  ZipWriter zip;
  zip.Add(kCp437Name, Bytes("\x01sound"), {.extra = Field(kCp437Name)});
  // The same header name with a wrong checksum: the walk must fall back to the stored bytes.
  zip.Add(kCp437Name, Bytes("\x01sound"), {.extra = Field(kCp437Name, kUtf8Name, 1)});
  LocalEntryWalk walk(zip.LocalPart());
  ArchiveEntry entry;
  ASSERT_TRUE(walk.Next(&entry));
  EXPECT_EQ(entry.name, kUtf8Name);
  EXPECT_TRUE(entry.name_utf8);
  // `entry` is reused, so the second call must also clear the UTF-8 mark left by the first.
  ASSERT_TRUE(walk.Next(&entry));
  EXPECT_EQ(entry.name, kCp437Name);
  EXPECT_FALSE(entry.name_utf8);
}

TEST(UnicodePathTest, BlocksCutShortOrTooSmallGiveNoName) {
  const std::vector<std::uint8_t> whole = Field(kCp437Name);
  EXPECT_EQ(UnicodePathName(whole, kCp437Name), kUtf8Name);
  // One byte less and the size in the block header runs past the end of the span.
  EXPECT_EQ(UnicodePathName(ByteSpan(whole).first(whole.size() - 1), kCp437Name), std::nullopt);
  // Size 3 leaves room for the version and two bytes, too few for a four-byte CRC-32.
  const std::vector<std::uint8_t> empty = {0x75, 0x70, 0x03, 0x00, 1, 0, 0};
  EXPECT_EQ(UnicodePathName(empty, kCp437Name), std::nullopt);
  // After another block, found; the header name bytes are what the CRC-32 covers.
  std::vector<std::uint8_t> two = {0x55, 0x54, 0x01, 0x00, 0x00};
  // The first block has a 4-byte header and 1 data byte, so the search must step 5 bytes to reach
  // `whole`.
  two.insert(two.end(), whole.begin(), whole.end());
  EXPECT_EQ(UnicodePathName(two, kCp437Name), kUtf8Name);
  EXPECT_EQ(UnicodePathName(two, kLatin1Name), std::nullopt);
}

}  // namespace
}  // namespace zarvok
