// --test: every entry read as extraction would read it, each problem one
// line, a summary per archive, and nothing written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/crc32.h"
#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipEntryOptions;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::RunResult;
using testing::WriteBytes;

// A stereo block is twice a mono one, and so is its header: the messages expected below give 7 and
// 14 bytes. The cases build audio as whole blocks plus a chosen remainder, so these sizes decide
// which block a changed byte falls in.
constexpr std::size_t kMonoBlock = 262;
constexpr std::size_t kStereoBlock = 524;
constexpr std::uint8_t kDeflatedMethod = 8;

// Audio of whole blocks whose predictor indexes are all 5 (valid).
std::vector<std::uint8_t> Audio(std::size_t bytes) { return std::vector<std::uint8_t>(bytes, 5); }

// Zero for `announced` means the header tells the true length. Another value makes it disagree
// with the audio: 262 bytes announced as 524 yield "audio cut short: 262 of 524 bytes present".
std::vector<std::uint8_t> Sound(std::uint8_t channels, std::vector<std::uint8_t> audio,
                                std::uint32_t announced = 0) {
  samplekit::SoundEntryRecipe recipe;
  recipe.channel_count = channels;
  // The size has to be read before the next statement moves the vector away.
  recipe.audio_length = announced != 0 ? announced : static_cast<std::uint32_t>(audio.size());
  recipe.audio = std::move(audio);
  return samplekit::MakeSoundEntry(recipe);
}

std::vector<std::uint8_t> TextEntry(const std::string& text) { return {text.begin(), text.end()}; }

// Eight zero-padded lowercase digits and the terminator fill the nine chars, so 0x1234 becomes
// "00001234", the form the expected messages use.
std::string Hex(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof(text), "%08x", value);
  return text;
}

struct Entry {
  std::string name;
  std::vector<std::uint8_t> data;
  ZipEntryOptions options{};
};

class TestModeTest : public ::testing::Test {
 protected:
  fs::path work() const { return sandbox_.root() / "work"; }
  // Puts -t before the options and the archive after them, so {"-j", "4"} runs as `-t -j 4 t.iwd`.
  // Each call builds the archive anew at the same path.
  RunResult Test(const std::vector<Entry>& entries, std::vector<std::string> options = {}) {
    ZipWriter zip;
    for (const Entry& entry : entries) zip.Add(entry.name, entry.data, entry.options);
    WriteBytes(work() / "t.iwd", zip.Finish());
    options.insert(options.begin(), "-t");
    options.push_back("t.iwd");
    return sandbox_.Run(options, work());
  }
  BinarySandbox sandbox_;
};

TEST_F(TestModeTest, EachProblemIsOneLineAndTheSummaryCountsThem) {
  const std::vector<std::uint8_t> mono = Sound(1, Audio(3 * kMonoBlock));
  std::vector<std::uint8_t> bad_block = Audio(3 * kMonoBlock);
  // The first byte of a mono block is its predictor index; offset 2 * 262 = 524 opens the third
  // block, reported as block 2 because blocks count from 0.
  bad_block[2 * kMonoBlock] = 9;
  std::vector<std::uint8_t> bad_stereo = Audio(4 * kStereoBlock);
  bad_stereo[1] = 7;                 // the right channel of block 0
  bad_stereo[3 * kStereoBlock] = 8;  // the left channel of block 3
  // Both channels of block 3 are now bad, yet it counts as one block: the message names block 0
  // and adds "1 more block", not two.
  bad_stereo[3 * kStereoBlock + 1] = 200;
  const std::vector<std::uint8_t> readme = TextEntry("read me");
  // What a reader that starts 4 bytes late would take for the text entry.
  const std::uint32_t late_crc = samplekit::Crc32(TextEntry("read me and more"));

  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> problems;  // after "zarvok: t.iwd: "
    std::string summary;
  };
  // Problems are counted per entry, not per bad block, and an entry that is not a sound adds to
  // the problems but not to the entries tested. Remainders of 14 and 7 bytes are exactly one
  // header and pass; 13 and 6 fall one byte short and fail.
  const std::vector<Case> cases = {
      {"clean, stored and deflated, sound or not",
       {{"sound/a.wav", mono},
        {"sound/b.wav", Sound(2, Audio(2 * kStereoBlock + 14)), {.method = kDeflatedMethod}},
        {"readme.txt", readme, {.method = kDeflatedMethod}},
        {"sound/c.wav", Sound(1, Audio(kMonoBlock + 7))}},
       {},
       "3 sound entries tested, 0 problems"},
      {"a sound's CRC-32",
       {{"sound/a.wav", mono, {.crc32 = 0x1234}}},
       {"sound/a.wav: CRC-32 mismatch (recorded 00001234, computed " + Hex(samplekit::Crc32(mono)) +
        ")"},
       "1 sound entry tested, 1 problem"},
      {"the CRC-32 of an entry that is not a sound",
       {{"sound/a.wav", mono}, {"readme.txt", readme, {.crc32 = late_crc}}},
       {"readme.txt: CRC-32 mismatch (recorded " + Hex(late_crc) + ", computed " +
        Hex(samplekit::Crc32(readme)) + ")"},
       "1 sound entry tested, 1 problem"},
      {"a bad predictor index",
       {{"sound/a.wav", Sound(1, bad_block)}},
       {"sound/a.wav: block 2: predictor index 9 is not valid"},
       "1 sound entry tested, 1 problem"},
      {"bad predictor indexes in two stereo blocks, deflated",
       {{"sound/s.wav", Sound(2, bad_stereo), {.method = kDeflatedMethod}}},
       {"sound/s.wav: block 0: predictor index 7 is not valid (and 1 more block)"},
       "1 sound entry tested, 1 problem"},
      {"a last block shorter than its header",
       {{"sound/a.wav", Sound(1, Audio(kMonoBlock + 6))},
        {"sound/s.wav", Sound(2, Audio(kStereoBlock + 13))}},
       {"sound/a.wav: last block of 6 bytes is shorter than a block header (7 bytes)",
        "sound/s.wav: last block of 13 bytes is shorter than a block header (14 bytes)"},
       "2 sound entries tested, 2 problems"},
      {"audio shorter than the header says, and an entry shorter than a header",
       {{"sound/a.wav", Sound(1, Audio(kMonoBlock), 2 * kMonoBlock)}, {"sound/b.wav", {1, 2, 3}}},
       {"sound/a.wav: audio cut short: 262 of 524 bytes present",
        "sound/b.wav: sound entry of 3 bytes is shorter than its header"},
       "2 sound entries tested, 2 problems"},
      {"an unsafe name and an unsupported method",
       {{"../a.wav", mono}, {"sound/z.wav", mono, {.method = 12}}},
       {"../a.wav: unsafe name (parent directory)",
        "sound/z.wav: compression method 12 (bzip2) is not supported"},
       "1 sound entry tested, 2 problems"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected;
    // Problems are listed in archive order, and the whole error output is compared, so with four
    // workers the lines must still come out in that order.
    for (const std::string& problem : c.problems) expected += "zarvok: t.iwd: " + problem + "\n";
    expected += "zarvok: t.iwd: " + c.summary + "\n";
    // The same lines whatever the number of workers.
    for (const char* jobs : {"1", "4"}) {
      RunResult run = Test(c.entries, {"-j", jobs});
      EXPECT_EQ(run.status, c.problems.empty() ? 0 : 1);
      EXPECT_EQ(run.err, expected);
      EXPECT_EQ(run.out, "");
    }
    // An exact listing, so a sound extracted by mistake into the work directory would fail the
    // case.
    EXPECT_EQ(FilesBelow(work()), std::vector<std::string>{"t.iwd"});
  }
}

TEST_F(TestModeTest, ThousandsAreGroupedAndQuietLeavesOnlyProblems) {
  std::vector<Entry> entries;
  entries.reserve(1201);
  for (int i = 0; i < 1200; ++i) {
    entries.push_back({"sound/" + std::to_string(i) + ".wav", Sound(1, Audio(kMonoBlock))});
  }
  // The 1,201st entry, and the only faulty one: its recorded CRC-32 is an explicit zero, which
  // must reach the archive as given for the mismatch to appear.
  entries.push_back({"sound/crc.wav", Sound(1, Audio(kMonoBlock)), {.crc32 = 0}});
  RunResult run = Test(entries);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.ends_with("zarvok: t.iwd: 1,201 sound entries tested, 1 problem\n"))
      << run.err;
  RunResult quiet = Test(entries, {"-q"});
  EXPECT_EQ(quiet.status, 1);
  // The problem must open the output although its entry comes last, so nothing may be printed for
  // the 1,200 sound entries before it.
  EXPECT_TRUE(quiet.err.starts_with("zarvok: t.iwd: sound/crc.wav: CRC-32 mismatch"));
  EXPECT_EQ(quiet.err.find("tested"), std::string::npos);
}

}  // namespace
}  // namespace zarvok
