/*
 * Checks that bytes claimed by several directory records are given out only once, in what order
 * entries come, and how much stays held while an archive is read. The claiming rule is tested by
 * itself on an OverlapGuard, then through EntrySource on archives that ZipWriter builds and some
 * cases alter afterwards. SourceAll walks an archive to its end for the tests that compare whole
 * listings, while the last two tests drive the source themselves because they look at its state
 * along the way. An archive must outlive the source that reads it, since an entry's stored name
 * points into the archive's bytes.
 */
#include "zip/entry_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "util/coding.h"
#include "zip/overlap_guard.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

using samplekit::ZipWriter;
using testing::Bytes;
using testing::DirectoryOffset;

// names and problems run in parallel: index i in both is the i-th entry that Next gave, refused
// entries included. The names are copies, so a Sourced may outlive the archive it came from.
struct Sourced {
  std::vector<std::string> names;
  std::vector<EntryProblem> problems;
  std::size_t with_data = 0;  // entries given with their data
};

Sourced SourceAll(ByteSpan archive) {
  Sourced sourced;
  EntrySource source(archive);
  // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so does not
  // compile in a function that returns one.
  EXPECT_EQ(source.directory(), DirectoryState::kFound);
  // The one entry is filled anew by each call of Next, so whatever a test needs is copied out
  // before the next call.
  ArchiveEntry entry;
  while (source.Next(&entry)) {
    sourced.names.emplace_back(entry.name);
    sourced.problems.push_back(entry.problem);
    if (!entry.stored.empty()) ++sourced.with_data;
  }
  return sourced;
}

TEST(OverlapGuardTest, ClaimsOnlyBytesThatNoEarlierClaimHoldsAndNoneReserved) {
  struct Claim {
    std::uint64_t begin;
    std::uint64_t end;
    bool claimed;
  };
  // The order matters, as one guard takes all the claims in turn. [15, 30) is refused for its
  // first five bytes and must leave no trace, or [20, 30) after it would be refused too. Ends are
  // exclusive, so [95, 100) fits below a reserved range that begins at 100.
  const std::vector<Claim> claims = {
      {0, 10, true},     // the first
      {10, 20, true},    // touching is not overlapping
      {10, 20, false},   // the same bytes again
      {15, 30, false},   // reaching back into the last claim
      {20, 30, true},    // a refused claim holds nothing
      {25, 26, false},   // inside an earlier claim
      {90, 101, false},  // into the reserved bytes
      {95, 100, true},   // up to them
      {100, 130, false},
  };
  OverlapGuard guard(100);
  for (const Claim& claim : claims) {
    EXPECT_EQ(guard.Claim(claim.begin, claim.end), claim.claimed)
        << "[" << claim.begin << ", " << claim.end << ")";
  }
}

TEST(EntrySourceTest, EntriesOverlappingEarlierBytesArePassedOverAndTheFirstKept) {
  const std::string sound = "\x01sound";
  struct OverlapCase {
    const char* what;
    // A plain function pointer, which only lambdas without captures convert to; that is why the
    // sound text is passed in as an argument.
    std::vector<std::uint8_t> (*build)(const std::string& sound);
    std::vector<std::string> names;
    std::vector<EntryProblem> problems;
  };
  const OverlapCase cases[] = {
      {"entries side by side",
       [](const std::string& s) {
         ZipWriter zip;
         zip.Add("a.wav", Bytes(s));
         zip.Add("b.wav", Bytes(s));
         return zip.Finish();
       },
       {"a.wav", "b.wav"},
       {EntryProblem::kNone, EntryProblem::kNone}},
      {"one local entry listed twice",
       [](const std::string& s) {
         ZipWriter zip;
         zip.Add("a.wav", Bytes(s));
         zip.Add("b.wav", Bytes(s));
         // The repeated record comes after b.wav's in the directory, yet the expected names put it
         // second: entries are given in the order of their local headers, not of their records.
         zip.ListAgain(0);
         return zip.Finish();
       },
       {"a.wav", "a.wav", "b.wav"},
       {EntryProblem::kNone, EntryProblem::kOverlap, EntryProblem::kNone}},
      {"an entry quoted inside another's data",
       [](const std::string& s) {
         ZipWriter inner;
         inner.Add("inner.wav", Bytes(s));
         ZipWriter zip;
         const std::uint64_t outer = zip.Add("outer.wav", inner.LocalPart());
         // The offset is where the outer entry's data begin: its fixed header, then the 9
         // characters of "outer.wav". The inner entry's local header lies just there, so the
         // listing is well formed and only the overlap speaks against it.
         zip.ListAt(outer + zip::local::kSize + 9, "inner.wav", Bytes(s));
         zip.Add("after.wav", Bytes(s));
         return zip.Finish();
       },
       {"outer.wav", "inner.wav", "after.wav"},
       {EntryProblem::kNone, EntryProblem::kOverlap, EntryProblem::kNone}},
      {"an entry whose data reach into the directory",
       [](const std::string& s) {
         ZipWriter zip;
         zip.Add("a.wav", Bytes(s));
         zip.Add("b.wav", Bytes(s));
         std::vector<std::uint8_t> archive = zip.Finish();
         // Both headers say so.
         const std::size_t second_record = DirectoryOffset(archive) + zip::central::kSize + 5;
         // The second local header follows the first entry's header, its 5-character name and its
         // data. b.wav's 6 bytes end where the directory begins, so a size of 7 reaches exactly
         // one byte into it.
         const std::size_t second_local = zip::local::kSize + 5 + s.size();
         const auto longer = static_cast<std::uint32_t>(s.size() + 1);
         for (std::size_t field : {second_record + zip::central::kCompressedSize,
                                   second_record + zip::central::kUncompressedSize,
                                   second_local + zip::local::kCompressedSize,
                                   second_local + zip::local::kUncompressedSize}) {
           EncodeFixed32(&archive[field], longer);
         }
         return archive;
       },
       {"a.wav", "b.wav"},
       {EntryProblem::kNone, EntryProblem::kOverlap}},
      {"a listing whose local header names another entry claims its bytes, once",
       [](const std::string& s) {
         ZipWriter zip;
         // Listed before a.wav is added, so of two records with the same offset this one comes
         // first and gets the bytes, though the local header there says a.wav.
         zip.ListAt(0, "other.wav", Bytes(s));
         zip.Add("a.wav", Bytes(s));
         return zip.Finish();
       },
       {"other.wav", "a.wav"},
       {EntryProblem::kNone, EntryProblem::kOverlap}},
      {"a listing whose local header disagrees and does not hold together claims nothing",
       [](const std::string& s) {
         ZipWriter zip;
         // This record gives 12 bytes and the local header is changed to say 1, so neither reading
         // holds together. Had the refused listing still claimed its range, a.wav would come out
         // as an overlap instead of whole.
         zip.ListAt(0, "other.wav", Bytes(s + "longer"));
         zip.Add("a.wav", Bytes(s));
         std::vector<std::uint8_t> archive = zip.Finish();
         EncodeFixed32(&archive[zip::local::kCompressedSize], 1);
         return archive;
       },
       {"other.wav", "a.wav"},
       {EntryProblem::kLocalHeaderMismatch, EntryProblem::kNone}},
  };
  for (const OverlapCase& c : cases) {
    const std::vector<std::uint8_t> archive = c.build(sound);
    Sourced sourced = SourceAll(archive);
    EXPECT_EQ(sourced.names, c.names) << c.what;
    EXPECT_EQ(sourced.problems, c.problems) << c.what;
  }
}

TEST(EntrySourceTest, DirectoryPointingAtOneEntryManyTimesGivesItsDataOnce) {
  // The overlapped zip bomb's shape: 65,534 listings of one local entry.
  constexpr std::size_t kListings = 65'534;
  ZipWriter zip;
  zip.Add("sound/bomb.wav", Bytes("\x01 data that would come out 65,534 times"));
  // Counts from 1 because Add has already listed the entry once.
  for (std::size_t i = 1; i < kListings; ++i) zip.ListAgain(0);
  Sourced sourced = SourceAll(zip.Finish());
  ASSERT_EQ(sourced.problems.size(), kListings);
  EXPECT_EQ(sourced.problems.front(), EntryProblem::kNone);
  EXPECT_EQ(std::count(sourced.problems.begin(), sourced.problems.end(), EntryProblem::kOverlap),
            static_cast<std::ptrdiff_t>(kListings - 1));
  // Refused listings must come with empty data, not merely with a problem set, or a caller that
  // ignored the problem would still write the sound out again.
  EXPECT_EQ(sourced.with_data, 1U);
}

// Spans of one byte and of none must give false, and the match is by exact byte, so lower case
// fails.
TEST(EntrySourceTest, ZipSignatureIsTheFirstTwoBytes) {
  EXPECT_TRUE(HasZipSignature(Bytes("PK")));
  EXPECT_TRUE(HasZipSignature(Bytes("PKanything")));
  EXPECT_FALSE(HasZipSignature(Bytes("P")));
  EXPECT_FALSE(HasZipSignature(Bytes("PX\x03\x04")));
  EXPECT_FALSE(HasZipSignature(Bytes("XK\x03\x04")));
  EXPECT_FALSE(HasZipSignature(Bytes("")));
  EXPECT_FALSE(HasZipSignature(Bytes("pk\x03\x04")));
}

// Nothing is held per entry while the records come in the order of their
// local headers, and 16 bytes per record when they must be sorted.
TEST(EntrySourceTest, WhatIsHeldForTheDirectoryIsBounded) {
  constexpr std::size_t kEntries = 20'000;
  const std::string sound = "\x01s";
  for (const bool shuffled : {false, true}) {
    ZipWriter zip;
    for (std::size_t i = 0; i < kEntries; ++i) zip.Add("s/" + std::to_string(i), Bytes(sound));
    // A record listed once more, out of order: the whole directory is sorted.
    if (shuffled) zip.ListAgain(0);
    const std::vector<std::uint8_t> archive = zip.Finish();
    EntrySource source(archive);
    ASSERT_EQ(source.directory(), DirectoryState::kFound);
    // In order, the bound is 0 bytes; with the extra record it is 16 * 20,001 = 320,016.
    EXPECT_LE(source.held_bytes(), shuffled ? 16 * (kEntries + 1) : 0) << shuffled;
    ArchiveEntry entry;
    std::size_t given = 0;
    std::size_t with_data = 0;
    while (source.Next(&entry)) {
      ++given;
      if (!entry.stored.empty()) ++with_data;
    }
    // The repeated record is still given as an entry, but without data, so only the first count
    // grows by one.
    EXPECT_EQ(given, kEntries + (shuffled ? 1 : 0));
    EXPECT_EQ(with_data, kEntries);
  }
}

// The directory's bytes are handed back as they are read, so that its pages
// in memory stay within a window however many records it holds: all of them
// once checked, then those the reading has passed.
TEST(EntrySourceTest, TheDirectorysBytesAreReleasedOnceRead) {
  constexpr std::size_t kEntries = 200'000;  // some 10 MB of records
  ZipWriter zip;
  for (std::size_t i = 0; i < kEntries; ++i) zip.Add("s/" + std::to_string(i), Bytes("\x01"));
  // 200,000 entries are more than the 16-bit count of the plain end record can hold, hence the
  // ZIP64 end records.
  const std::vector<std::uint8_t> archive = zip.Finish(samplekit::EndRecords::kZip64);
  const std::uint64_t start =
      archive.size() - zip.CentralPart(samplekit::EndRecords::kZip64).size();
  // Declared before the source, whose callback writes to it, so that it is destroyed after the
  // source.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> released;
  EntrySource source(
      archive, [&](std::uint64_t begin, std::uint64_t end) { released.emplace_back(begin, end); });
  // Checked whole, in steps, before the first entry.
  ASSERT_FALSE(released.empty());
  EXPECT_EQ(released.front().first, start);
  // The pieces must join without gap or overlap. The 64 leaves room for one more record past the
  // step: the longest here is 46 fixed bytes and the 8 characters of "s/199999", 54 in all.
  for (std::size_t i = 1; i < released.size(); ++i) {
    EXPECT_EQ(released[i].first, released[i - 1].second);
    EXPECT_LE(released[i].second - released[i].first, kDirectoryReleaseStep + 64);
  }
  EXPECT_GT(released.size(), 2U);
  // Releases up to this count come from the check made during construction. Reading then passes
  // over the directory again from its start, so released_to starts over there and follows only the
  // later releases.
  const std::size_t checking = released.size();
  std::uint64_t released_to = start;
  ArchiveEntry entry;
  ASSERT_EQ(source.directory(), DirectoryState::kFound);
  while (source.Next(&entry)) {
    if (released.size() > checking) released_to = released.back().second;
    // The record of the entry just given (its name lies in it) may be
    // released already; the next one is being read.
    const std::int64_t record =
        reinterpret_cast<const std::uint8_t*>(entry.stored_name.data()) - archive.data();
    // Signed, because the difference is negative when the record was already released, which is
    // allowed. What is bounded is how far reading may run ahead of the releases.
    EXPECT_LE(record - static_cast<std::int64_t>(released_to),
              static_cast<std::int64_t>(kDirectoryReleaseStep) + 64);
  }
  EXPECT_GT(released.size(), checking + 1);
}

}  // namespace
}  // namespace zarvok
