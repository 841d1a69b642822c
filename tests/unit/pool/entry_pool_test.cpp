// The pool at more than one job, held at known points by the fake disk: the
// first of two large entries of one output name stops in its first write
// until some other file lands, and whatever the free workers do meanwhile,
// the later entry's file must be the one left; and a worker held in one
// directory keeps that directory's entries that stand between another's; and
// an entry whose name may not be written holds up no later one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "extract/extract_archive.h"
#include "samplekit/zip_writer.h"
#include "support/fake_disk.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

using samplekit::ZipWriter;
using testing::FakeDisk;
using testing::RecordingConsole;

constexpr std::uint32_t kLarge = 3 << 20;  // taken alone, by any free worker

TEST(EntryPoolTest, TheLaterOfTwoEntriesOfOneNameIsLeftWhileTheEarlierIsStillWritten) {
  for (const unsigned jobs : {2U, 8U}) {
    FakeDisk disk;
    RecordingConsole console;
    ZipWriter zip;
    zip.Add("a/x.wav", testing::FilledSound(2, kLarge, 1));
    zip.Add("a/x.wav", testing::FilledSound(2, kLarge, 2));
    // What a free worker may take while the first is held.
    zip.Add("a/y.wav", testing::FilledSound(2, kLarge, 3));
    disk.inputs["a.iwd"] = zip.Finish();
    // Released by whichever lands first: the later a/x.wav, or a/y.wav.
    disk.HoldFirstWrite("/out/a/x.wav", {"/out/a/x.wav", "/out/a/y.wav"});

    ExtractionSetup setup{"/out", &disk, &console};
    setup.jobs = jobs;
    const ArchiveResult result = ExtractArchive("a.iwd", setup);

    EXPECT_EQ(result.counts.sound_files_written, 3U) << jobs;
    EXPECT_TRUE(console.reports.empty()) << jobs;
    ASSERT_EQ(disk.files.count("/out/a/x.wav"), 1U) << jobs;
    EXPECT_EQ(disk.files["/out/a/x.wav"].back(), 2) << jobs;
    std::vector<std::pair<std::string, std::uint8_t>> of_x;
    for (const auto& commit : disk.commits) {
      if (commit.first == "/out/a/x.wav") of_x.push_back(commit);
    }
    EXPECT_EQ(of_x, (std::vector<std::pair<std::string, std::uint8_t>>{{"/out/a/x.wav", 1},
                                                                       {"/out/a/x.wav", 2}}))
        << jobs;
  }
}

// Entries of two directories by turns, as a packer that writes by another key
// than the path leaves them: the worker that takes a/0 takes every entry of
// a/ with it, one run for the directory (a full one: 64 entries), however
// the archive interleaves them. Held in a/0 until the last of b/ lands, it
// is the one that writes all of a/, and another worker all of b/; taken an
// entry at a time, a/ would go to whichever worker came free first.
TEST(EntryPoolTest, AWorkerTakesTheEntriesOfItsDirectoryWhereverTheyStand) {
  constexpr int kEach = 64;
  for (const unsigned jobs : {2U, 4U}) {
    FakeDisk disk;
    RecordingConsole console;
    ZipWriter zip;
    for (int i = 0; i < kEach; ++i) {
      const auto fill = static_cast<std::uint8_t>(i);
      zip.Add("a/" + std::to_string(i) + ".wav", testing::FilledSound(1, 100, fill));
      zip.Add("b/" + std::to_string(i) + ".wav", testing::FilledSound(1, 100, fill));
    }
    disk.inputs["turns.iwd"] = zip.Finish();
    disk.HoldFirstWrite("/out/a/0.wav", {"/out/b/" + std::to_string(kEach - 1) + ".wav"});

    ExtractionSetup setup{"/out", &disk, &console};
    setup.jobs = jobs;
    const ArchiveResult result = ExtractArchive("turns.iwd", setup);

    EXPECT_EQ(result.counts.sound_files_written, 2U * kEach) << jobs;
    ASSERT_EQ(disk.commits.size(), 2U * kEach) << jobs;
    std::map<char, std::set<std::thread::id>> writers;  // by directory
    std::vector<std::string> of_a;
    for (std::size_t i = 0; i < disk.commits.size(); ++i) {
      const std::string& path = disk.commits[i].first;
      writers[path[5]].insert(disk.commit_threads[i]);
      if (path[5] == 'a') of_a.push_back(path);
    }
    EXPECT_EQ(writers['a'].size(), 1U) << jobs;
    EXPECT_EQ(writers['b'].size(), 1U) << jobs;
    EXPECT_NE(*writers['a'].begin(), *writers['b'].begin()) << jobs;
    // In archive order within the directory, and only once b/ is all written.
    ASSERT_EQ(of_a.size(), static_cast<std::size_t>(kEach)) << jobs;
    for (int i = 0; i < kEach; ++i) {
      EXPECT_EQ(of_a[static_cast<std::size_t>(i)], "/out/a/" + std::to_string(i) + ".wav") << jobs;
    }
    EXPECT_EQ(disk.commits[kEach].first, "/out/a/0.wav") << jobs;
  }
}

// Round robin over three directories with two entries each: a run of a/'s
// two has room left, so it goes on with b/'s and c/'s, and the worker that
// reads them takes all six in one run instead of one lock round per two.
TEST(EntryPoolTest, AShortRunGoesOnInOtherFreeDirectories) {
  ZipWriter zip;
  for (int i = 0; i < 2; ++i) {
    for (const char* directory : {"a/", "b/", "c/"}) {
      zip.Add(directory + std::to_string(i) + ".wav", testing::FilledSound(1, 100, 1));
    }
  }
  const std::vector<std::uint8_t> archive = zip.Finish();
  // Taken a directory at a time, b/ and c/ would go to the other workers,
  // which wait for work, in most of these runs.
  for (int round = 0; round < 20; ++round) {
    FakeDisk disk;
    RecordingConsole console;
    disk.inputs["turns.iwd"] = archive;
    ExtractionSetup setup{"/out", &disk, &console};
    setup.jobs = 4;
    const ArchiveResult result = ExtractArchive("turns.iwd", setup);

    ASSERT_EQ(result.counts.sound_files_written, 6U);
    std::vector<std::string> order;
    for (const auto& commit : disk.commits) order.push_back(commit.first);
    ASSERT_EQ(order, (std::vector<std::string>{"/out/a/0.wav", "/out/a/1.wav", "/out/b/0.wav",
                                               "/out/b/1.wav", "/out/c/0.wav", "/out/c/1.wav"}))
        << "round " << round;
    EXPECT_EQ(
        std::set<std::thread::id>(disk.commit_threads.begin(), disk.commit_threads.end()).size(),
        1U)
        << "round " << round;
  }
}

// An unsafe name whose path would hold a later safe entry's file as a
// directory: it is passed over, and the later one need not wait for its line.
// The first entry is held until either a.wav or z/z.wav lands; had a.wav to
// wait for the unsafe entry's line, which follows the held one's, z/z.wav
// would release the hold and a.wav would land after the held file.
TEST(EntryPoolTest, AnUnsafeNameHoldsUpNoLaterEntryOfItsPath) {
  for (const unsigned jobs : {2U, 4U}) {
    FakeDisk disk;
    RecordingConsole console;
    ZipWriter zip;
    zip.Add("big/h.wav", testing::FilledSound(2, kLarge, 1));
    zip.Add("a.wav/../../b.wav", testing::FilledSound(1, 100, 2));
    zip.Add("a.wav", testing::FilledSound(1, 100, 3));
    zip.Add("z/z.wav", testing::FilledSound(1, 100, 4));
    disk.inputs["a.iwd"] = zip.Finish();
    disk.HoldFirstWrite("/out/big/h.wav", {"/out/a.wav", "/out/z/z.wav"});

    ExtractionSetup setup{"/out", &disk, &console};
    setup.jobs = jobs;
    const ArchiveResult result = ExtractArchive("a.iwd", setup);

    EXPECT_EQ(result.counts.sound_files_written, 3U) << jobs;
    EXPECT_EQ(result.counts.unsafe_names, 1U) << jobs;
    EXPECT_EQ(console.reports,
              std::vector<std::string>{"zarvok: a.iwd: a.wav/../../b.wav: unsafe name (parent "
                                       "directory); passed over"})
        << jobs;
    std::vector<std::string> committed;
    for (const auto& commit : disk.commits) committed.push_back(commit.first);
    const auto at = [&committed](const std::string& path) {
      return std::find(committed.begin(), committed.end(), path) - committed.begin();
    };
    ASSERT_EQ(committed.size(), 3U) << jobs;
    EXPECT_LT(at("/out/a.wav"), at("/out/big/h.wav")) << jobs;
  }
}

// Names are held once each, so that the window's bound is what it says: the
// first entry is held until the last one lands, and the pool reads on while
// the names it holds are under half of its 8 MiB. The names between them are
// some 3.6 MB: counted twice, the last would never be read while the first
// is held.
TEST(EntryPoolTest, AnEntrysNameCountsOnceInTheWindow) {
  constexpr int kLongNames = 60;
  constexpr std::size_t kLongNameLength = 60000;
  for (const unsigned jobs : {2U, 4U}) {
    FakeDisk disk;
    RecordingConsole console;
    ZipWriter zip;
    zip.Add("big/h.wav", testing::FilledSound(2, kLarge, 1));
    for (int i = 0; i < kLongNames; ++i) {
      zip.Add("../" + std::to_string(i) + std::string(kLongNameLength, 'a'),
              testing::FilledSound(1, 10, 2));
    }
    zip.Add("last.wav", testing::FilledSound(1, 100, 3));
    disk.inputs["a.iwd"] = zip.Finish();
    disk.HoldFirstWrite("/out/big/h.wav", {"/out/last.wav"});

    ExtractionSetup setup{"/out", &disk, &console};
    setup.jobs = jobs;
    const ArchiveResult result = ExtractArchive("a.iwd", setup);

    EXPECT_EQ(result.counts.sound_files_written, 2U) << jobs;
    EXPECT_EQ(result.counts.unsafe_names, static_cast<std::uint64_t>(kLongNames)) << jobs;
    ASSERT_EQ(disk.commits.size(), 2U) << jobs;
    EXPECT_EQ(disk.commits[0].first, "/out/last.wav") << jobs;
  }
}

}  // namespace
}  // namespace zarvok
