/*
 * Walks archives from local header to local header and checks which entries come out, with what
 * data, and where the walk ends. ZipWriter builds each archive, some tests then overwrite or cut
 * bytes at known offsets, and LocalEntryWalk::Next fills one ArchiveEntry per step until it
 * returns false. An entry whose end cannot be found is still handed out, with its problem set, and
 * is the last one. An entry with a known length does not stop the walk, even when it is encrypted.
 */
#include "zip/local_entry_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "util/coding.h"

namespace zarvok {
namespace {

using samplekit::Descriptor;
using samplekit::kAllZip64;
using samplekit::Zip64Fields;
using samplekit::ZipWriter;
using testing::Bytes;

struct Walked {
  std::vector<std::string> names;
  std::vector<std::string> data;
  std::vector<EntryProblem> problems;
};

// Names and data are copied into strings at each step, because Next refills the same entry and the
// archive may be a temporary, as with zip.Finish().
Walked WalkAll(ByteSpan archive) {
  Walked walked;
  LocalEntryWalk walk(archive);
  ArchiveEntry entry;
  while (walk.Next(&entry)) {
    walked.names.emplace_back(entry.name);
    walked.data.emplace_back(entry.stored.begin(), entry.stored.end());
    walked.problems.push_back(entry.problem);
  }
  return walked;
}

TEST(LocalEntryWalkTest, VisitsEveryEntryAndStopsAtTheCentralDirectory) {
  ZipWriter zip;
  zip.Add("a.txt", Bytes("alpha"));
  // The literal is split because a \x escape takes in all hex digits after it: in "\x01beta" it
  // would swallow the b and the e. The extra field, 5 bytes between name and data, must be skipped
  // for the data to come out right.
  zip.Add("dir/b.wav",
          Bytes("\x01"
                "beta"),
          {.extra = {0x55, 0x54, 0x01, 0x00, 0x07}});
  zip.Add("empty", Bytes(""));
  zip.Add("dir/c.wav", Bytes("\x01"
                             "gamma"));
  Walked walked = WalkAll(zip.Finish());
  EXPECT_EQ(walked.names, (std::vector<std::string>{"a.txt", "dir/b.wav", "empty", "dir/c.wav"}));
  EXPECT_EQ(walked.data, (std::vector<std::string>{"alpha",
                                                   "\x01"
                                                   "beta",
                                                   "",
                                                   "\x01"
                                                   "gamma"}));
  // Four clean entries and no fifth: reaching the directory is a normal end, not a damaged entry.
  EXPECT_EQ(walked.problems, std::vector<EntryProblem>(4, EntryProblem::kNone));
}

TEST(LocalEntryWalkTest, StoredLengthIsTheCompressedSize) {
  ZipWriter zip;
  zip.Add("a", Bytes("12345"));
  zip.Add("b", Bytes("678"));
  std::vector<std::uint8_t> archive = zip.Finish();
  // The first header starts at 0, with its compressed size at offset 18 and its uncompressed size
  // at 22. The second entry is still found at 30 + 1 + 5 = 36.
  EncodeFixed32(&archive[22], 999999);  // the uncompressed size plays no part
  Walked walked = WalkAll(archive);
  EXPECT_EQ(walked.data, (std::vector<std::string>{"12345", "678"}));
}

TEST(LocalEntryWalkTest, CutArchivesEndWithADamagedEntryAndNeverReadPastTheEnd) {
  ZipWriter zip;
  zip.Add("first", Bytes("one"));
  zip.Add("second", Bytes("two-two"));
  const std::vector<std::uint8_t>& local = zip.LocalPart();
  // Header, name "first" and data "one": the second entry starts at byte 38.
  const std::size_t second_header = 30 + 5 + 3;
  struct CutCase {
    std::size_t length;
    std::size_t whole_entries;
    bool damaged_last;
  };
  // Three bytes cannot hold the four-byte signature, so the walk ends with no entry, while 29
  // bytes hold it but not the full 30-byte header, which makes a truncated entry. At 37 one of the
  // three data bytes is missing. A cut exactly between entries is a clean end, even with no
  // directory behind it.
  const CutCase cases[] = {
      {0, 0, false},
      {3, 0, false},
      {29, 0, true},
      {33, 0, true},  // inside the name
      {37, 0, true},  // inside the data
      {second_header, 1, false},
      {second_header + 10, 1, true},
      {local.size() - 1, 1, true},
      {local.size(), 2, false},
  };
  for (const CutCase& c : cases) {
    // A copy of exactly that length, so that sanitizers see any overread.
    std::vector<std::uint8_t> cut(local.begin(), local.begin() + static_cast<long>(c.length));
    Walked walked = WalkAll(cut);
    std::vector<EntryProblem> expected(c.whole_entries, EntryProblem::kNone);
    if (c.damaged_last) expected.push_back(EntryProblem::kTruncated);
    EXPECT_EQ(walked.problems, expected) << "length " << c.length;
  }
}

TEST(LocalEntryWalkTest, SizesLeftToADataDescriptorAreFoundBehindTheData) {
  for (Descriptor descriptor : {Descriptor::kWithSignature, Descriptor::kWithoutSignature}) {
    // Deflated data marks its own end, but stored data does not. With method 0 the descriptor has
    // to be searched for, and the first entry's data holds a false signature that must not end it.
    for (std::uint16_t method : {0, 8}) {
      ZipWriter zip;
      zip.Add("a.wav",
              Bytes("\x01"
                    "PK\x07\x08 looks like a descriptor"),
              {.method = method, .descriptor = descriptor});
      zip.Add("b.wav",
              Bytes("\x01"
                    "second"),
              {.method = method, .descriptor = descriptor});
      // No descriptor here, so the walk must take this entry's size from its header again after
      // two entries that left theirs out.
      zip.Add("c.wav",
              Bytes("\x01"
                    "third"),
              {.method = method});
      std::vector<std::uint8_t> archive = zip.Finish();
      LocalEntryWalk walk(archive);
      ArchiveEntry entry;
      std::vector<std::uint32_t> sizes;
      while (walk.Next(&entry)) {
        EXPECT_EQ(entry.problem, EntryProblem::kNone) << entry.name;
        sizes.push_back(entry.uncompressed_size);
      }
      EXPECT_EQ(sizes, (std::vector<std::uint32_t>{29, 7, 6})) << "method " << method;
    }
  }
}

TEST(LocalEntryWalkTest, MissingDescriptorEndsTheWalkAtThatEntry) {
  ZipWriter zip;
  zip.Add("kept.wav", Bytes("\x01"
                            "x"));
  zip.Add("streamed.wav",
          Bytes("\x01"
                "lost"),
          {.descriptor = Descriptor::kWithSignature});
  std::vector<std::uint8_t> archive = zip.LocalPart();
  // 16 bytes are the signature, the CRC and two 4-byte sizes. The entry's data stays, but nothing
  // tells where it ends.
  archive.resize(archive.size() - 16);  // the descriptor is gone
  Walked walked = WalkAll(archive);
  EXPECT_EQ(walked.names, (std::vector<std::string>{"kept.wav", "streamed.wav"}));
  EXPECT_EQ(walked.problems,
            (std::vector<EntryProblem>{EntryProblem::kNone, EntryProblem::kDescriptorNotFound}));
}

TEST(LocalEntryWalkTest, SizesInZip64BlocksAndEightByteDescriptorsAreRead) {
  struct Zip64Case {
    const char* what;
    Zip64Fields fields;
    std::uint16_t method;
    Descriptor descriptor;
  };
  // Two cases put only one of the sizes in its 64-bit form, so a reader cannot count on finding
  // both.
  const Zip64Case cases[] = {
      {"both sizes, stored", kAllZip64, 0, Descriptor::kNone},
      {"both sizes, deflated", kAllZip64, 8, Descriptor::kNone},
      {"only the compressed size", {.compressed_size = true}, 0, Descriptor::kNone},
      {"descriptor with signature, stored", kAllZip64, 0, Descriptor::kWithSignature},
      {"descriptor without signature, deflated", kAllZip64, 8, Descriptor::kWithoutSignature},
      {"descriptor, only the uncompressed size",
       {.uncompressed_size = true},
       0,
       Descriptor::kWithSignature},
  };
  const std::vector<std::string> data = {
      "\x01"
      "PK\x07\x08 a false descriptor",
      "\x01second", ""};
  for (const Zip64Case& c : cases) {
    ZipWriter zip;
    for (const std::string& d : data) {
      zip.Add("x", Bytes(d), {.method = c.method, .descriptor = c.descriptor, .zip64 = c.fields});
    }
    // The directory's first header follows the last descriptor.
    const std::vector<std::uint8_t> archive = zip.Finish();
    LocalEntryWalk walk(archive);
    ArchiveEntry entry;
    std::vector<std::uint64_t> sizes;
    while (walk.Next(&entry)) {
      EXPECT_EQ(entry.problem, EntryProblem::kNone) << c.what;
      EXPECT_EQ(entry.stored.size(), entry.stored_size) << c.what;
      // Only stored bytes can be compared with the input as they are. All entries share one name,
      // so sizes.size(), the number of entries already seen, picks the expected data; the
      // push_back must come after it.
      if (c.method == 0) {
        EXPECT_EQ(std::string(entry.stored.begin(), entry.stored.end()), data[sizes.size()])
            << c.what;
      }
      sizes.push_back(entry.uncompressed_size);
    }
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{24, 7, 0})) << c.what;
  }
}

TEST(LocalEntryWalkTest, Zip64MarkerWithoutItsValueEndsTheWalkAtThatEntry) {
  ZipWriter zip;
  zip.Add("kept.wav", Bytes("\x01"
                            "x"));
  zip.Add("marked.wav", Bytes("\x01"
                              "y"));
  zip.Add("after.wav", Bytes("\x01"
                             "z"));
  std::vector<std::uint8_t> archive = zip.Finish();
  const std::size_t second_header = 30 + 8 + 2;
  // The second header starts at 40, and offset 18 in it is the compressed size. All ones there
  // mean that the real size is in a zip64 block, which this entry lacks. The next header cannot be
  // located without it, so "after.wav" is not reached.
  EncodeFixed32(&archive[second_header + 18], 0xFFFFFFFF);
  Walked walked = WalkAll(archive);
  EXPECT_EQ(walked.names, (std::vector<std::string>{"kept.wav", "marked.wav"}));
  EXPECT_EQ(walked.problems,
            (std::vector<EntryProblem>{EntryProblem::kNone, EntryProblem::kZip64FieldMissing}));
}

TEST(LocalEntryWalkTest, EncryptedEntriesAreMarkedAndTheWalkGoesOn) {
  ZipWriter zip;
  // Bit 0 of the flags marks an entry as encrypted. Its size is still known from the header, so
  // the next entry can be found.
  zip.Add("secret.wav",
          Bytes("\x01"
                "audio"),
          {.flags = 0x0001});
  zip.Add("open.wav", Bytes("\x01"
                            "audio"));
  Walked walked = WalkAll(zip.Finish());
  EXPECT_EQ(walked.problems,
            (std::vector<EntryProblem>{EntryProblem::kEncrypted, EntryProblem::kNone}));
}

}  // namespace
}  // namespace zarvok
