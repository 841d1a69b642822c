// Sound entries that are damaged but can still be read: every mode reads
// them alike (extraction, -O, -l, -t), names the damage in one line and
// ends with status 1; extraction and -O write what the reading gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "samplekit/crc32.h"
#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "support/binary_run.h"
#include "support/expected_wave.h"
#include "support/files.h"
#include "util/coding.h"
#include "zip/inflater.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::ReadBytes;
using testing::RunResult;
using testing::WriteBytes;

constexpr std::size_t kLocalExtraLength = 28;
constexpr std::size_t kLocalCompressedSize = 18;
constexpr std::size_t kCentralCompressedSize = 20;

// Gives the archive's one entry, at offset 0, the compressed size `size` in
// both headers.
void SetCompressedSize(std::vector<std::uint8_t>* archive, std::uint32_t size) {
  EncodeFixed32(&(*archive)[kLocalCompressedSize], size);
  EncodeFixed32(&(*archive)[testing::DirectoryOffset(*archive) + kCentralCompressedSize], size);
}

std::string SizesLine(std::size_t compressed, std::size_t uncompressed, std::size_t read_as) {
  return "stored entry's sizes differ (compressed " + std::to_string(compressed) +
         ", uncompressed " + std::to_string(uncompressed) + "); read as the " +
         std::to_string(read_as) + " bytes its CRC-32 confirms";
}

// A mono sound of `blocks` whole blocks whose predictor indexes are valid.
std::vector<std::uint8_t> Sound(std::size_t blocks) {
  samplekit::SoundEntryRecipe recipe;
  recipe.audio.assign(blocks * 262, 3);
  recipe.audio_length = static_cast<std::uint32_t>(recipe.audio.size());
  return samplekit::MakeSoundEntry(recipe);
}

struct DamageCase {
  const char* what;
  std::vector<std::uint8_t> archive;
  std::string line;                    // the damage's line, after "zarvok: a.iwd: sound/a.wav: "
  std::vector<std::uint8_t> expected;  // the file written
  std::string archive_line{};          // a line about the archive first, after "zarvok: a.iwd: "
};

std::vector<DamageCase> Cases() {
  std::vector<DamageCase> cases;
  {
    // A local extra length of 4 with no extra field there, the central
    // record's 0: read so, the data would run into the central directory.
    const std::vector<std::uint8_t> sound = Sound(3);
    ZipWriter zip;
    const std::uint64_t local = zip.Add("sound/a.wav", sound);
    std::vector<std::uint8_t> archive = zip.Finish();
    archive[local + kLocalExtraLength] = 4;
    cases.push_back({"local extra length past its field", archive,
                     "at offset 0: local header disagrees with the central directory (extra "
                     "field length); read by the central directory",
                     testing::ExpectedFileFor(sound)});
  }
  {
    // The same in front of a data descriptor: read so, the data would end
    // inside it, at what looks like a descriptor without its signature.
    const std::vector<std::uint8_t> sound = Sound(3);
    ZipWriter zip;
    const std::uint64_t local =
        zip.Add("sound/a.wav", sound, {.descriptor = samplekit::Descriptor::kWithSignature});
    std::vector<std::uint8_t> archive = zip.Finish();
    archive[local + kLocalExtraLength] = 4;
    cases.push_back({"local extra length past its field, in front of a descriptor", archive,
                     "at offset 0: local header disagrees with the central directory (extra "
                     "field length); read by the central directory",
                     testing::ExpectedFileFor(sound)});
  }
  {
    // A stored entry's sizes are one size; when they differ, the CRC-32
    // tells which the data are.
    const std::vector<std::uint8_t> sound = Sound(3);
    const std::size_t n = sound.size();
    const std::vector<std::uint8_t> expected = testing::ExpectedFileFor(sound);
    {
      ZipWriter zip;
      zip.Add("sound/a.wav", sound, {.size = n - 10});
      cases.push_back({"stored sizes differ, the compressed one confirmed", zip.Finish(),
                       SizesLine(n, n - 10, n), expected});
    }
    {
      std::vector<std::uint8_t> padded = sound;
      padded.resize(n + 10, 0xEE);
      ZipWriter zip;
      zip.Add("sound/a.wav", padded, {.crc32 = samplekit::Crc32(sound), .size = n});
      cases.push_back({"stored sizes differ, the uncompressed one confirmed", zip.Finish(),
                       SizesLine(n + 10, n, n), expected});
    }
    {
      ZipWriter zip;
      zip.Add("sound/a.wav", sound);
      std::vector<std::uint8_t> archive = zip.Finish();
      SetCompressedSize(&archive, static_cast<std::uint32_t>(n - 10));
      cases.push_back({"stored sizes differ, the longer uncompressed one confirmed", archive,
                       SizesLine(n - 10, n, n), expected});
    }
  }
  {
    // The archive ends inside the audio of its one sound entry: no central
    // directory, the local header and the private header whole.
    const std::vector<std::uint8_t> sound = Sound(3);
    ZipWriter zip;
    zip.Add("sound/a.wav", sound);
    std::vector<std::uint8_t> archive = zip.LocalPart();
    constexpr std::size_t kPresent = 2096 + 300;
    archive.resize(archive.size() - sound.size() + kPresent);
    cases.push_back({"archive cut inside the audio", archive,
                     "audio cut short: 300 of 786 bytes present; wrote those",
                     testing::ExpectedFileFor(ByteSpan(sound).first(kPresent)),
                     "no central directory; reading the local headers from the start"});
  }
  {
    // The same deflated: what the stream gives up to the cut is written.
    samplekit::SoundEntryRecipe recipe;
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < 262 * 8; ++i) {
      noise = noise * 1103515245 + 12345;
      recipe.audio.push_back(i % 262 == 0 ? 3 : static_cast<std::uint8_t>(noise >> 16));
    }
    recipe.audio_length = static_cast<std::uint32_t>(recipe.audio.size());
    const std::vector<std::uint8_t> sound = samplekit::MakeSoundEntry(recipe);
    ZipWriter zip;
    zip.Add("sound/a.wav", sound, {.method = 8});
    std::vector<std::uint8_t> archive = zip.LocalPart();
    archive.resize(archive.size() - 1000);
    // What the cut stream gives: the local header is 30 bytes and the name.
    Inflater inflater;
    inflater.Start(ByteSpan(archive).subspan(30 + 11), sound.size());
    std::vector<std::uint8_t> buffer(4096);
    while (inflater.status() == InflateStatus::kInflating) inflater.Read(buffer);
    const std::size_t present = inflater.produced();
    EXPECT_GT(present, 2096U);
    EXPECT_LT(present, sound.size());
    cases.push_back({"deflated archive cut inside the audio", archive,
                     "audio cut short: " + std::to_string(present - 2096) + " of " +
                         std::to_string(recipe.audio.size()) + " bytes present; wrote those",
                     testing::ExpectedFileFor(ByteSpan(sound).first(present)),
                     "no central directory; reading the local headers from the start"});
  }
  return cases;
}

// The lines of a run over the case's archive, with `line` for the entry's.
std::string Stderr(const DamageCase& c, const std::string& line) {
  std::string text;
  if (!c.archive_line.empty()) text += "zarvok: a.iwd: " + c.archive_line + "\n";
  if (!line.empty()) text += "zarvok: a.iwd: sound/a.wav: " + line + "\n";
  return text;
}

constexpr std::string_view kWroteThose = "; wrote those";

TEST(DamagedEntriesTest, EveryModeReadsTheEntryAliveAndNamesTheDamage) {
  for (const DamageCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    BinarySandbox sandbox;
    WriteBytes(sandbox.root() / "a.iwd", c.archive);
    // Audio cut short: the test mode says what is there, the listing lists
    // what is there, as for any sound whose audio is cut short.
    const bool cut_short = c.line.ends_with(kWroteThose);

    const RunResult extracted = sandbox.Run({"-q", "-o", "out", "a.iwd"});
    EXPECT_EQ(extracted.status, 1);
    EXPECT_EQ(extracted.err, Stderr(c, c.line));
    EXPECT_TRUE(ReadBytes(sandbox.root() / "out/sound/a.wav") == c.expected);

    const RunResult streamed = sandbox.Run({"-q", "-O", "a.iwd"});
    EXPECT_EQ(streamed.status, 1);
    EXPECT_EQ(streamed.err, Stderr(c, c.line));
    EXPECT_EQ(streamed.out.size(), c.expected.size());
    EXPECT_TRUE(streamed.out == std::string(c.expected.begin(), c.expected.end()));

    const RunResult listed = sandbox.Run({"-l", "a.iwd"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.err, Stderr(c, cut_short ? "" : c.line));
    EXPECT_NE(listed.out.find("\nsound/a.wav\t" + std::to_string(c.expected.size()) + "\t"),
              std::string::npos)
        << listed.out;

    const RunResult tested = sandbox.Run({"-t", "a.iwd"});
    EXPECT_EQ(tested.status, 1);
    const std::string tested_line =
        cut_short ? c.line.substr(0, c.line.size() - kWroteThose.size()) : c.line;
    const char* problems = c.archive_line.empty() ? "1 problem" : "2 problems";
    EXPECT_EQ(tested.err,
              Stderr(c, tested_line) + "zarvok: a.iwd: 1 sound entry tested, " + problems + "\n");
  }
}

}  // namespace
}  // namespace zarvok
