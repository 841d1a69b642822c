// The number of workers changes nothing but the time: the same files with the
// same bytes and times, the same lines in the same order, the same status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

struct Tree {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::map<std::string, long> times;
};

Tree TreeBelow(const fs::path& root) {
  Tree tree;
  for (const std::string& name : FilesBelow(root)) {
    tree.files[name] = ReadBytes(root / name);
    struct stat info {};
    stat((root / name).c_str(), &info);
    tree.times[name] = info.st_mtime;
  }
  return tree;
}

// Many directories, entries of one directory apart, a name stored twice,
// problems of every kind between them.
std::vector<std::uint8_t> BusyArchive() {
  ZipWriter zip;
  for (int i = 0; i < 300; ++i) {
    const std::string directory = "sound/d" + std::to_string(i % 17) + "/";
    const auto fill = static_cast<std::uint8_t>(i);
    zip.Add(directory + std::to_string(i) + ".wav",
            testing::FilledSound(1 + i % 3, 100 + 37 * static_cast<std::uint32_t>(i), fill),
            {.method = static_cast<std::uint16_t>(i % 4 == 0 ? 8 : 0)});
    if (i % 50 == 7) {
      zip.Add("../escape" + std::to_string(i) + ".wav", testing::FilledSound(1, 10, 1));
    }
    if (i % 60 == 11) {
      zip.Add("sound/bad-crc" + std::to_string(i) + ".wav", testing::FilledSound(1, 10, 1),
              {.crc32 = 5});
    }
    if (i % 70 == 13) {
      zip.Add("sound/twice.wav", testing::FilledSound(2, 50 + static_cast<std::uint32_t>(i), fill));
    }
    if (i % 80 == 17) {
      zip.Add("sound/bzip2-" + std::to_string(i) + ".wav", testing::FilledSound(1, 10, 1),
              {.method = 12});
    }
  }
  return zip.Finish();
}

TEST(JobsTest, EveryNumberOfWorkersGivesTheSameRun) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "busy.iwd", BusyArchive());
  WriteBytes(sandbox.root() / "sample.iwd", samplekit::MakeSampleArchive());
  std::vector<std::uint8_t> cut = BusyArchive();
  cut.resize(cut.size() - 5000);  // no central directory: the local walk
  WriteBytes(sandbox.root() / "cut.iwd", cut);

  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, std::vector<std::string>{"-l"},
        std::vector<std::string>{"--pcm"},
        std::vector<std::string>{"-i", "*d3*", "-x", "*9.wav"}}) {
    std::vector<RunResult> runs;
    std::vector<Tree> trees;
    for (const char* jobs : {"1", "2", "7", "16"}) {
      const std::string out = std::string("out-") + jobs;
      std::vector<std::string> args = {"-n", "-j", jobs, "-o", out};
      args.insert(args.end(), mode.begin(), mode.end());
      args.insert(args.end(), {"busy.iwd", "sample.iwd", "cut.iwd"});
      runs.push_back(sandbox.Run(args));
      // The summaries name each run's own output directory.
      for (std::size_t at = 0;
           (at = runs.back().err.find(" below " + out + "/", at)) != std::string::npos;) {
        runs.back().err.replace(at, out.size() + 8, " below out/");
      }
      trees.push_back(TreeBelow(sandbox.root() / out));
    }
    const std::string what = ::testing::PrintToString(mode);
    EXPECT_FALSE(runs[0].err.empty()) << what;
    for (std::size_t i = 1; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].status, runs[0].status) << what << " run " << i;
      EXPECT_EQ(runs[i].out, runs[0].out) << what << " run " << i;
      EXPECT_EQ(runs[i].err, runs[0].err) << what << " run " << i;
      EXPECT_TRUE(trees[i].files == trees[0].files) << what << " run " << i;
      EXPECT_EQ(trees[i].times, trees[0].times) << what << " run " << i;
    }
  }
}

// Directories that cannot be opened (a file, a link in the way), with their
// entries spread through the archive between others: each entry gets the
// chain's line, the same at every number of workers.
TEST(JobsTest, AChainThatFailsGivesEachOfItsEntriesTheSameLineAtEveryNumberOfWorkers) {
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "busy.iwd", BusyArchive());
  std::vector<RunResult> runs;
  for (const char* jobs : {"1", "2", "7", "16"}) {
    // One output name for all, as the lines name it.
    const fs::path out = sandbox.root() / "out";
    fs::create_directories(out / "sound");
    WriteBytes(out / "sound" / "d3", {1});
    fs::create_directory_symlink(sandbox.root(), out / "sound" / "d5");
    runs.push_back(sandbox.Run({"-n", "-q", "-j", jobs, "-o", "out", "busy.iwd"}));
    fs::remove_all(out);
  }
  // One line for each of the 300 / 17 entries in each directory, every -j.
  auto count = [&runs](std::string_view words) {
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = runs[0].err.find(words, at)) != std::string::npos; ++at) {
      ++lines;
    }
    return lines;
  };
  EXPECT_EQ(count("cannot create out/sound/d3: Not a directory\n"), 18U) << runs[0].err;
  EXPECT_EQ(count("out/sound/d5 is a symbolic link; passed over\n"), 18U) << runs[0].err;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].status, runs[0].status) << i;
    EXPECT_EQ(runs[i].err, runs[0].err) << i;
  }
}

// Far more entries than the workers hold at once, in few directories: the
// entries are read in batches, and the run must not stall between them. Their
// long names keep fewer of them held at once than their count alone would.
TEST(JobsTest, ManyTinyEntriesAreAllWritten) {
  BinarySandbox sandbox;
  ZipWriter zip;
  std::string deep;
  for (int level = 0; level < 9; ++level) deep += std::string(200, 'a' + level) + "/";
  for (int i = 0; i < 4000; ++i) {
    zip.Add("sound/d" + std::to_string(i / 900) + "/" + deep + std::to_string(i) + ".wav",
            testing::FilledSound(1, 20, static_cast<std::uint8_t>(i)));
  }
  WriteBytes(sandbox.root() / "tiny.iwd", zip.Finish());
  for (const char* jobs : {"2", "3", "16"}) {
    const std::string out = std::string("out-") + jobs;
    RunResult run = sandbox.Run({"-n", "-q", "-j", jobs, "-o", out, "tiny.iwd"});
    EXPECT_EQ(run.status, 0) << jobs << run.err;
    EXPECT_EQ(FilesBelow(sandbox.root() / out).size(), 4000U) << jobs;
  }
}

// Entries that reach one output path, or whose paths are a file and a
// directory below it, end as at -j 1 whatever the number of workers: the
// later of two entries of one file is the one left, and of a file and a
// directory of one name the earlier is written and the later fails. The
// entries are large, so that the earlier is still being written when a free
// worker could start the later.
TEST(JobsTest, EntriesOfOnePathEndAsTheArchiveOrdersThem) {
  constexpr std::uint32_t kLarge = 6 << 20;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::uint8_t>> entries;  // name, fill
    std::string left;   // the file of the large entries that stays
    std::uint8_t fill;  // and the fill of the entry it comes from
  };
  const std::vector<Case> cases = {
      {"one file, spelled twice", {{"a/./x.wav", 1}, {"a/x.wav", 2}}, "a/x.wav", 2},
      {"one file, three times", {{"a/x.wav", 1}, {"a//x.wav", 2}, {"./a/x.wav", 3}}, "a/x.wav", 3},
      // "s/x" comes out as "s/v": a file where the later entry needs a directory.
      {"a file, then a directory of its name", {{"s/x", 1}, {"s/v/y.wav", 2}}, "s/v", 1},
      {"a directory, then a file of its name",
       {{"s/v/y.wav", 1}, {"s/x", 2}, {"s/v/z.wav", 3}},
       "s/v/z.wav",
       3},
      {"a file, then a file below it, deeper", {{"d/e", 1}, {"d/v/f/g.wav", 2}}, "d/v", 1},
  };
  for (const Case& test : cases) {
    BinarySandbox sandbox;
    ZipWriter zip;
    for (const auto& [name, fill] : test.entries) {
      zip.Add(name, testing::FilledSound(2, kLarge, fill));
      // Small entries elsewhere keep other workers busy and free by turns.
      for (int i = 0; i < 8; ++i) {
        zip.Add("other/" + std::to_string(fill) + "-" + std::to_string(i) + ".wav",
                testing::FilledSound(1, 100, fill));
      }
    }
    WriteBytes(sandbox.root() / "paths.iwd", zip.Finish());
    std::vector<RunResult> runs;
    std::vector<Tree> trees;
    for (const char* jobs : {"1", "16"}) {
      const std::string out = std::string("out-") + jobs;
      runs.push_back(sandbox.Run({"-n", "-q", "-j", jobs, "-o", out, "paths.iwd"}));
      for (std::size_t at = 0; (at = runs.back().err.find(out + "/", at)) != std::string::npos;) {
        runs.back().err.replace(at, out.size() + 1, "out/");
      }
      trees.push_back(TreeBelow(sandbox.root() / out));
    }
    EXPECT_EQ(runs[1].status, runs[0].status) << test.what;
    EXPECT_EQ(runs[1].err, runs[0].err) << test.what;
    EXPECT_EQ(trees[1].files.size(), trees[0].files.size()) << test.what;
    EXPECT_TRUE(trees[1].files == trees[0].files) << test.what;
    for (const Tree& tree : trees) {
      const auto left = tree.files.find(test.left);
      ASSERT_NE(left, tree.files.end()) << test.what;
      EXPECT_EQ(left->second.back(), test.fill) << test.what;
    }
  }
}

TEST(JobsTest, AWrongNumberIsAUsageError) {
  BinarySandbox sandbox;
  for (const char* jobs : {"0", "x", "257", "-1", ""}) {
    RunResult run = sandbox.Run({"-j", jobs, "a.iwd"});
    EXPECT_EQ(run.status, 64) << jobs;
    EXPECT_EQ(run.err,
              "zarvok: option '--jobs' takes a whole number from 1 to 256; see 'zarvok --help'\n")
        << jobs;
  }
}

}  // namespace
}  // namespace zarvok
