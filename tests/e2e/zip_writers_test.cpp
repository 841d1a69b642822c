// Archives packed by ordinary ZIP writers: every sound entry must come out
// byte for byte as the stored entry would give it, with the central directory
// and, cut off, without it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "support/binary_run.h"
#include "support/console_texts.h"
#include "support/sample_files.h"
#include "util/coding.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using testing::BinarySandbox;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

struct Writer {
  const char* name;
  // Run inside the tree; packs readme.txt and sound/ into ../packed.iwd.
  const char* command;
};

constexpr const char* kPythonZip =
    "python3 -c \"import sys, zipfile, pathlib; "
    "z = zipfile.ZipFile('../packed.iwd', 'w', getattr(zipfile, sys.argv[1])); "
    "[z.write(p) for p in sorted(pathlib.Path('.').rglob('*')) if p.is_file()]; z.close()\" ";

const Writer kWriters[] = {
    {"InfoZipStored", "zip -q -0 -r ../packed.iwd readme.txt sound"},
    {"InfoZipStoredNoExtras", "zip -q -0 -X -r ../packed.iwd readme.txt sound"},
    {"InfoZipDeflated", "zip -q -6 -r ../packed.iwd readme.txt sound"},
    {"InfoZipStoredToPipe", "zip -q -0 -r - readme.txt sound | cat > ../packed.iwd"},
    {"InfoZipDeflatedToPipe", "zip -q -6 -r - readme.txt sound | cat > ../packed.iwd"},
    {"SevenZipStored", "7z a -bd -bso0 -tzip -mx0 ../packed.iwd readme.txt sound"},
    {"BsdtarDeflated", "bsdtar --format zip -cf ../packed.iwd readme.txt sound"},
    {"BsdtarStored",
     "bsdtar --format zip --options zip:compression=store -cf ../packed.iwd readme.txt sound"},
    {"PythonStored", "ZIP_STORED"},
    {"PythonDeflated", "ZIP_DEFLATED"},
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

std::string CommandFor(const Writer& writer) {
  std::string command = writer.command;
  if (command.rfind("ZIP_", 0) == 0) return kPythonZip + command;
  return command;
}

// The archive without its central directory and end record.
std::vector<std::uint8_t> WithoutCentralDirectory(std::vector<std::uint8_t> archive) {
  for (std::size_t p = archive.size() - 22 + 1; p-- > 0;) {
    if (DecodeFixed32(&archive[p]) == 0x06054B50) {
      archive.resize(DecodeFixed32(&archive[p + 16]));
      return archive;
    }
  }
  ADD_FAILURE() << "no end record";
  return archive;
}

class ZipWritersTest : public ::testing::TestWithParam<Writer> {
 protected:
  void ExpectEverySound(const BinarySandbox& sandbox) {
    testing::ExpectSampleSoundsBelow(sandbox.root() / "out");
    fs::remove_all(sandbox.root() / "out");
  }
};

TEST_P(ZipWritersTest, EverySoundComesOutByteForByte) {
  BinarySandbox sandbox;
  const fs::path tree = sandbox.root() / "tree";
  testing::WriteSampleTree(tree);
  const std::string command = "cd '" + tree.string() + "' && " + CommandFor(GetParam());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  RunResult run = sandbox.Run({"-o", "out", "packed.iwd"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, testing::SampleSummary("packed.iwd", "out/") + testing::kDoneBox);
  ExpectEverySound(sandbox);

  WriteBytes(sandbox.root() / "cut.iwd",
             WithoutCentralDirectory(ReadBytes(sandbox.root() / "packed.iwd")));
  RunResult fallback = sandbox.Run({"-o", "out", "cut.iwd"});
  // Every sound came out, but the archive was damaged all the same.
  EXPECT_EQ(fallback.status, 1);
  EXPECT_EQ(fallback.err,
            "zarvok: cut.iwd: no central directory; reading the local headers from the start\n" +
                testing::SampleSummary("cut.iwd", "out/") + testing::kDoneBox);
  ExpectEverySound(sandbox);
}

// Info-ZIP stores the extended timestamp (UTC); Python's zipfile only the
// DOS date and time, which both sides read in the zone of the run.
TEST(EntryTimesTest, EveryFileGetsItsEntrysModificationTime) {
  BinarySandbox sandbox;
  const fs::path tree = sandbox.root() / "tree";
  testing::WriteSampleTree(tree);
  setenv("TZ", "ZZZ-3", 1);  // three hours east of UTC, no summer time
  const std::string stamp = "cd '" + tree.string() +
                            "' && find . -type f -exec touch -d '2001-02-03 04:05:06 UTC' {} + && ";
  ASSERT_EQ(std::system((stamp + "zip -q -0 -r ../info.iwd sound").c_str()), 0);
  ASSERT_EQ(
      std::system((stamp + kPythonZip + "ZIP_STORED && mv ../packed.iwd ../python.iwd").c_str()),
      0);
  for (const char* archive : {"info.iwd", "python.iwd"}) {
    const fs::path out = sandbox.root() / (std::string(archive) + ".out");
    RunResult run = sandbox.Run({"-o", out.string(), archive});
    EXPECT_EQ(run.status, 0) << archive << run.err;
    for (const samplekit::SampleSound& sound : samplekit::SampleSounds()) {
      struct stat info {};
      ASSERT_EQ(stat((out / sound.name).c_str(), &info), 0) << archive << " " << sound.name;
      EXPECT_EQ(info.st_mtime, 981173106) << archive << " " << sound.name;
    }
  }
  unsetenv("TZ");
}

INSTANTIATE_TEST_SUITE_P(Writers, ZipWritersTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zarvok
