/*
 * Feeds LocalEntryWalk small archives built by ZipWriter and checks which entries it yields and
 * why it stops. WalkAll collects a whole walk for comparison; the tests that need an entry's own
 * properties or the name at which the walk ended call Next themselves. In these tests the end
 * reason is read after Next has returned false.
 */
#include "archive/local_entry_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "util/coding.h"

namespace zarvok {
namespace {

using samplekit::ZipEntryOptions;
using samplekit::ZipWriter;

// The span points into `text`. Given a literal, it refers to a temporary string that lives to the
// end of the full statement, so the result must be used there and not stored.
ByteSpan Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Holds copies, so it stays valid after the archive is gone; several tests pass WalkAll a
// temporary.
struct Walked {
  std::vector<std::string> names;
  std::vector<std::string> data;
  WalkEnd end;
};

Walked WalkAll(ByteSpan archive) {
  Walked walked;
  LocalEntryWalk walk(archive);
  LocalEntry entry;
  while (walk.Next(&entry)) {
    walked.names.emplace_back(entry.name);
    walked.data.emplace_back(entry.data.begin(), entry.data.end());
  }
  walked.end = walk.end();
  return walked;
}

TEST(LocalEntryWalkTest, VisitsEveryEntryAndStopsAtTheCentralDirectory) {
  ZipWriter zip;
  zip.Add("a.txt", Bytes("alpha"));
  // The five extra bytes are one field: a two-byte id, a length of 1 and one byte of content. The
  // walk must step over them to reach the data. The literal is split because "b" and "e" are hex
  // digits and would otherwise join the \x01 escape.
  zip.Add("dir/b.wav", Bytes("\x01" "beta"), {{0x55, 0x54, 0x01, 0x00, 0x07}});
  zip.Add("empty", Bytes(""));
  zip.Add("dir/c.wav", Bytes("\x01" "gamma"));
  Walked walked = WalkAll(zip.Finish());
  EXPECT_EQ(walked.names, (std::vector<std::string>{"a.txt", "dir/b.wav", "empty", "dir/c.wav"}));
  EXPECT_EQ(walked.data, (std::vector<std::string>{"alpha", "\x01" "beta", "", "\x01" "gamma"}));
  EXPECT_EQ(walked.end, WalkEnd::kNoMoreEntries);
}

TEST(LocalEntryWalkTest, StoredLengthIsTheCompressedSize) {
  ZipWriter zip;
  zip.Add("a", Bytes("12345"));
  zip.Add("b", Bytes("678"));
  std::vector<std::uint8_t> archive = zip.Finish();
  // Offset 22 is in the first local header, which starts at 0; the compressed size at offset 18
  // still says 5, so "12345" is expected and "b" is found right after it.
  EncodeFixed32(&archive[22], 999999);  // the uncompressed size plays no part
  Walked walked = WalkAll(archive);
  EXPECT_EQ(walked.data, (std::vector<std::string>{"12345", "678"}));
}

TEST(LocalEntryWalkTest, CutArchivesEndTheWalkWithoutReadingPastTheEnd) {
  ZipWriter zip;
  zip.Add("first", Bytes("one"));
  zip.Add("second", Bytes("two-two"));
  const std::vector<std::uint8_t>& local = zip.LocalPart();
  // Fixed header, the name "first" and the data "one": the second header starts at 38. The name
  // therefore fills bytes 30 to 34 and the data 35 to 37.
  const std::size_t second_header = 30 + 5 + 3;
  struct CutCase {
    std::size_t length;
    std::size_t entries;
    WalkEnd end;
  };
  // The end depends on whether a signature fits: 3 bytes cannot hold one and count as a plain end,
  // while 29 bytes hold one but not the rest of the header. A cut at 38 falls between entries and
  // is no truncation either.
  const CutCase cases[] = {
      {0, 0, WalkEnd::kNoMoreEntries},
      {3, 0, WalkEnd::kNoMoreEntries},
      {29, 0, WalkEnd::kTruncated},
      {33, 0, WalkEnd::kTruncated},        // inside the name
      {37, 0, WalkEnd::kTruncated},        // inside the data
      {second_header, 1, WalkEnd::kNoMoreEntries},
      {second_header + 10, 1, WalkEnd::kTruncated},
      {local.size() - 1, 1, WalkEnd::kTruncated},
      {local.size(), 2, WalkEnd::kNoMoreEntries},
  };
  for (const CutCase& c : cases) {
    // A copy of exactly that length, so that sanitizers see any overread.
    std::vector<std::uint8_t> cut(local.begin(), local.begin() + static_cast<long>(c.length));
    Walked walked = WalkAll(cut);
    EXPECT_EQ(walked.names.size(), c.entries) << "length " << c.length;
    EXPECT_EQ(walked.end, c.end) << "length " << c.length;
  }
}

TEST(LocalEntryWalkTest, DataDescriptorEndsTheWalkAtThatEntry) {
  ZipWriter zip;
  zip.Add("kept.wav", Bytes("\x01" "x"));
  // Flag bit 3 says that the sizes follow the data, so the local header cannot tell where the next
  // entry starts. The walk has to stop there, leaving "after.wav" unvisited although it is intact.
  zip.Add("streamed.wav", Bytes(""), {{}, 0x0008});
  zip.Add("after.wav", Bytes("\x01" "y"));
  std::vector<std::uint8_t> archive = zip.Finish();
  LocalEntryWalk walk(archive);
  LocalEntry entry;
  ASSERT_TRUE(walk.Next(&entry));
  EXPECT_FALSE(walk.Next(&entry));
  EXPECT_EQ(walk.end(), WalkEnd::kDataDescriptor);
  EXPECT_EQ(walk.end_name(), "streamed.wav");
}

TEST(LocalEntryWalkTest, OnlyStoredUnencryptedDataWithTheMarkerAreSounds) {
  struct SoundCase {
    std::string data;
    ZipEntryOptions options;
    bool sound;
  };
  // Each refused case differs from the first in one respect: the marker byte, no data at all,
  // method 8 (deflate), or flag bit 0 (encrypted).
  const SoundCase cases[] = {
      {"\x01" "audio", {}, true},
      {"\x02" "audio", {}, false},
      {"", {}, false},
      {"\x01" "audio", {{}, 0, 8}, false},
      {"\x01" "audio", {{}, 0x0001, 0}, false},
  };
  for (const SoundCase& c : cases) {
    ZipWriter zip;
    zip.Add("x.wav", Bytes(c.data), c.options);
    std::vector<std::uint8_t> archive = zip.Finish();
    LocalEntryWalk walk(archive);
    LocalEntry entry;
    ASSERT_TRUE(walk.Next(&entry));
    EXPECT_EQ(entry.IsSoundEntry(), c.sound) << c.data << " method " << c.options.method;
  }
}

// Two bytes are enough and what follows is ignored; shorter input must give false without a second
// byte being read.
TEST(LocalEntryWalkTest, ZipSignatureIsTheFirstTwoBytes) {
  EXPECT_TRUE(HasZipSignature(Bytes("PK")));
  EXPECT_TRUE(HasZipSignature(Bytes("PKanything")));
  EXPECT_FALSE(HasZipSignature(Bytes("P")));
  EXPECT_FALSE(HasZipSignature(Bytes("")));
  EXPECT_FALSE(HasZipSignature(Bytes("pk\x03\x04")));
}

}  // namespace
}  // namespace zarvok
