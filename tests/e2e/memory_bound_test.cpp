// What a run holds in memory stays within the pool's window whatever the
// names are like: a deep path costs the pool more than its bytes (the hashes
// of every directory on it), and that is counted in the window too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/sample_files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::WriteBytes;

using testing::RunsUnderAddressSanitizer;

struct MeasuredRun {
  int status = -1;
  long peak_kib = 0;  // the most it held resident at once
};

// Runs the sandbox's binary with `args` from its root, every standard stream
// on /dev/null, and takes its peak resident memory from the kernel.
MeasuredRun RunMeasured(const BinarySandbox& sandbox, const std::vector<std::string>& args) {
  const std::string binary = (sandbox.bin_dir() / sandbox.binary_name()).string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  MeasuredRun measured;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(sandbox.root().c_str()) != 0) _exit(127);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) return measured;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return measured;
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  measured.peak_kib = usage.ru_maxrss;
  return measured;
}

// An archive of `entries` sounds whose names are each about 64 KB long, the
// longest a ZIP archive allows: `deep` ones below 32,000 directories of their
// own ("d7/a/a/.../a/x.wav"), or else straight below one.
std::vector<std::uint8_t> LongNames(int entries, bool deep) {
  constexpr int kLevels = 32000;
  std::string below;
  if (deep) {
    for (int level = 0; level < kLevels; ++level) below += "a/";
  } else {
    below.assign(2 * kLevels, 'a');
  }
  ZipWriter zip;
  const std::vector<std::uint8_t> sound = testing::FilledSound(1, 16, 0x11);
  for (int i = 0; i < entries; ++i) {
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap in "d" + ...
    std::string name = "d";
    name += std::to_string(i);
    name += '/';
    name += below;
    name += "x.wav";
    zip.Add(name, sound);
  }
  return zip.Finish();
}

// A run over names 32,000 directories deep holds not much more than a run
// over names of the same length in one directory (1.8 times as much here):
// what the pool holds per directory counts against the window as the names
// do. Were it left out, the window would take as many deep entries as flat
// ones, each with some 2 MB of the pool's own for its directories (3.9 times
// as much).
TEST(MemoryBoundTest, DeepPathsAreHeldWithinTheWindowAsLongNamesAre) {
  if (RunsUnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer's own memory hides the pool's";
  constexpr int kEntries = 120;
  BinarySandbox sandbox;
  WriteBytes(sandbox.root() / "flat.iwd", LongNames(kEntries, false));
  WriteBytes(sandbox.root() / "deep.iwd", LongNames(kEntries, true));
  // One worker: what the window takes in is then the same from run to run.
  const MeasuredRun flat = RunMeasured(sandbox, {"-l", "-j", "1", "flat.iwd"});
  const MeasuredRun deep = RunMeasured(sandbox, {"-l", "-j", "1", "deep.iwd"});
  ASSERT_EQ(flat.status, 0);
  ASSERT_EQ(deep.status, 0);
  EXPECT_LT(deep.peak_kib, flat.peak_kib * 5 / 2)
      << "deep names: " << deep.peak_kib << " KiB at most; flat names: " << flat.peak_kib << " KiB";
}

}  // namespace
}  // namespace zarvok
