// The pool at more than one job, held at known points by the fake disk: the
// first of two large entries of one output name stops in its first write
// until some other file lands, and whatever the free workers do meanwhile,
// the later entry's file must be the one left.
#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace zarvok
