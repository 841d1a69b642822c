// Every input the fuzzer ever failed on, and its seeds, run through the same
// checks on every test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fuzz/archive_harness.h"
#include "samplekit/fuzz_seeds.h"
#include "support/files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;

TEST(FuzzRegressionTest, EveryKeptInputAndSeedPassesTheChecks) {
  std::size_t inputs = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(ZARVOK_FUZZ_REGRESSIONS)) {
    if (!file.is_regular_file() || file.path().filename().string().front() == '.') continue;
    std::vector<std::uint8_t> input = testing::ReadBytes(file.path());
    SCOPED_TRACE(file.path().string());
    fuzz::RunArchiveInput(input.data(), input.size());
    ++inputs;
  }
  std::uint64_t sounds = 0;
  for (const samplekit::NamedBytes& seed : samplekit::FuzzSeeds()) {
    SCOPED_TRACE(seed.name);
    sounds += fuzz::RunArchiveInput(seed.bytes.data(), seed.bytes.size());
    ++inputs;
  }
  RecordProperty("inputs", static_cast<int>(inputs));
  // The seeds reach the writing path, or the checks above checked nothing.
  EXPECT_GE(inputs, samplekit::FuzzSeeds().size());
  EXPECT_FALSE(samplekit::FuzzSeeds().empty());
  EXPECT_GT(sounds, 0U);
}

}  // namespace
}  // namespace zarvok
