// The listing as people and scripts read it: a header, one line per entry in
// stable columns, a total; and the same fields as JSON Lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/files.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::RunResult;
using testing::WriteBytes;

// Bit 11 of a ZIP entry's general purpose flags says that its name is UTF-8. A name added without
// it goes through code page 437, which the café entry below depends on.
constexpr std::uint16_t kUtf8 = 1U << 11;
constexpr std::uint16_t kDeflate = 8;
// The tests expect this line once per archive, not once per run.
constexpr const char* kHeader = "name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration\n";

// A sound of `blocks` whole ADPCM blocks at `rate`.
std::vector<std::uint8_t> ListedSound(std::uint8_t channels, std::uint32_t blocks,
                                      std::uint32_t rate = 22050) {
  samplekit::SoundEntryRecipe recipe;
  recipe.channel_count = channels;
  recipe.sample_rate = rate;
  // A block takes 262 bytes for one channel and 524 for two. Three channels get 262 as well, since
  // that sound is listed without a duration. 43 mono blocks make 11266 bytes, and the 13362 listed
  // for them include 2096 more that come before the audio.
  recipe.audio.assign(std::size_t{262} * (channels == 2 ? 2 : 1) * blocks, 3);
  // Equal to the bytes really present, so that no entry here counts as cut short.
  recipe.audio_length = static_cast<std::uint32_t>(recipe.audio.size());
  return samplekit::MakeSoundEntry(recipe);
}

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// The archive is written afresh for each test, and its entries are added in the order in which the
// expected lines name them.
class ListingTest : public ::testing::Test {
 protected:
  ListingTest() {
    ZipWriter zip;
    zip.Add("readme.txt", Text("not a sound"), {.method = kDeflate});
    // 43 blocks of 512 frames each; at 22050 Hz that is 0.998 s.
    zip.Add("sound/mono.wav", ListedSound(1, 43));                                 // 22016 frames
    zip.Add("sound/long.wav", ListedSound(2, 5400, 11025), {.method = kDeflate});  // 250.8 s
    zip.Add("sound/bare.wav", ListedSound(3, 1));
    zip.Add("../escape.wav", ListedSound(1, 1));
    // Only the method number matters here: it gets the entry passed over, with its size still
    // listed.
    zip.Add("sound/packed.wav", ListedSound(1, 1), {.method = 12});
    WriteBytes(sandbox_.root() / "a.iwd", zip.Finish());
  }
  RunResult Run(const std::vector<std::string>& args) const { return sandbox_.Run(args); }

  BinarySandbox sandbox_;
};

TEST_F(ListingTest, HeaderColumnsAndTotal) {
  const std::string mono =
      "sound/mono.wav\t13362\tstored\t2025-01-01\t12:00:00\t22050\t1\t0:00.998\n";
  const std::string long_sound =
      "sound/long.wav\t2831696\tdeflate\t2025-01-01\t12:00:00\t11025\t2\t4:10.776\n";
  // The total takes in mono, long and bare alone: 13362 + 2831696 + 2358 = 2847416 bytes. Bare
  // counts as a sound but adds no time, so 0.998 + 250.776 s rounds to 0:04:12.
  const std::string rest =
      "sound/bare.wav\t2358\tstored\t2025-01-01\t12:00:00\t22050\t3\t-\n"
      "../escape.wav\t2358\tstored\t2025-01-01\t12:00:00\t-\t-\t-\t"
      "passed over: unsafe name (parent directory)\n"
      "sound/packed.wav\t2358\t12\t2025-01-01\t12:00:00\t-\t-\t-\t"
      "passed over: compression method 12 (bzip2) is not supported\n"
      "a.iwd\t2847416\t-\t-\t-\t-\t-\t0:04:12\ttotal: 3 sound entries\n";
  for (const char* jobs : {"1", "4"}) {
    RunResult listed = Run({"-l", "-j", jobs, "a.iwd"});
    EXPECT_EQ(listed.status, 1);  // what is passed over
    std::string expected = kHeader;
    expected += mono;
    expected += long_sound;
    expected += rest;
    EXPECT_EQ(listed.out, expected);
    EXPECT_EQ(listed.err, "");
    // -v adds the entries that are not sounds, in archive order.
    RunResult verbose = Run({"-l", "-v", "-j", jobs, "a.iwd"});
    // The text file is the archive's first entry, so its line belongs right behind the header. The
    // total stays as it was, because other entries are not counted in it.
    expected.insert(std::string(kHeader).size(),
                    "readme.txt\t11\tdeflate\t2025-01-01\t12:00:00\t-\t-\t-\tnot a sound\n");
    EXPECT_EQ(verbose.out, expected);
  }
  // Every archive has its header and its total.
  RunResult two = Run({"-l", "-i", "sound/mono.wav", "a.iwd", "a.iwd"});
  const std::string one =
      kHeader + mono + "a.iwd\t13362\t-\t-\t-\t-\t-\t0:00:01\ttotal: 1 sound entry\n";
  EXPECT_EQ(two.out, one + one);
}

// What Python's json module reads back from each line: every line parses,
// and the fields are those of the text listing.
std::string ParsedByPython(const fs::path& lines) {
  // Keys that a line lacks are skipped, while a null prints as None, so the two cases stay
  // distinct in the expected text.
  const std::string script =
      "import json, sys\n"
      "for line in open(sys.argv[1], encoding='utf-8'):\n"
      "    o = json.loads(line)\n"
      "    keys = ['archive', 'kind', 'name', 'size', 'compressed_size', 'method', 'date', "
      "'time',\n"
      "            'rate', 'channels', 'audio_bytes', 'duration', 'reason', 'problems',\n"
      "            'sound_entries']\n"
      "    print('|'.join(repr(o[k]) for k in keys if k in o))\n";
  // The quoted EOF keeps the shell from expanding anything in the script. With 2>&1 a Python
  // traceback lands in the returned text, where a failed comparison shows it.
  const std::string command =
      "python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" '" + lines.string() + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
    out.append(buffer, got);
  }
  pclose(pipe);
  return out;
}

TEST_F(ListingTest, JsonLinesParseWithTheSameFields) {
  ZipWriter zip;
  // A quote, a backslash, a tab and an escape character: each must be escaped within a JSON
  // string.
  zip.Add("sound/q\"b\\s\t\x1b.wav", ListedSound(1, 1));
  zip.Add("sound/ドラム.wav", ListedSound(2, 1), {.flags = kUtf8});
  // Byte 0x82 is é in code page 437, and the JSON must give it as UTF-8.
  zip.Add("sound/caf\x82.wav", ListedSound(1, 1));
  // C0 AF is an overlong form, never valid UTF-8, although the flag promises it.
  zip.Add("sound/bad\xc0\xaf.wav", ListedSound(1, 1), {.flags = kUtf8});
  // The wrong CRC-32 goes unmentioned in the listing below; only the -t run reports it.
  zip.Add("readme.txt", Text("hello"), {.crc32 = 0});
  WriteBytes(sandbox_.root() / "ü.iwd", zip.Finish());

  RunResult listed = Run({"-l", "--json", "-v", "ü.iwd"});
  // The entry with the invalid name is enough for status 1.
  EXPECT_EQ(listed.status, 1);
  WriteBytes(sandbox_.root() / "listed.jsonl", Text(listed.out));
  const std::string common = "'ü.iwd'|'sound'|";
  // The total leaves out the entry passed over: 2358 + 2620 + 2358 = 7336 bytes, and three times
  // 512 frames at 22050 Hz give 0.070 s, which Python prints as 0.07.
  EXPECT_EQ(
      ParsedByPython(sandbox_.root() / "listed.jsonl"),
      "'ü.iwd'|'sound'|'sound/q\"b\\\\s\\t\\x1b.wav'|2358|2358|'stored'|'2025-01-01'|"
      "'12:00:00'|22050|1|262|0.023\n"
      "'ü.iwd'|'sound'|'sound/ドラム.wav'|2620|2620|'stored'|'2025-01-01'|'12:00:00'|22050|2|"
      "524|0.023\n"
      "'ü.iwd'|'sound'|'sound/café.wav'|2358|2358|'stored'|'2025-01-01'|'12:00:00'|22050|1|"
      "262|0.023\n"
      "'ü.iwd'|'passed over'|'sound/bad\\\\xc0\\\\xaf.wav'|2358|2358|'stored'|'2025-01-01'|"
      "'12:00:00'|None|None|None|None|'unsafe name (not valid UTF-8)'\n"
      "'ü.iwd'|'other'|'readme.txt'|5|5|'stored'|'2025-01-01'|'12:00:00'|None|None|None|None\n"
      "'ü.iwd'|'total'|7336|0.07|3\n");

  // --test --json: every entry with what was found in it, and the count.
  RunResult tested = Run({"-t", "--json", "ü.iwd"});
  EXPECT_EQ(tested.status, 1);
  WriteBytes(sandbox_.root() / "tested.jsonl", Text(tested.out));
  const std::string parsed = ParsedByPython(sandbox_.root() / "tested.jsonl");
  EXPECT_NE(parsed.find(common + "'sound/café.wav'|2358|2358|'stored'|'2025-01-01'|'12:00:00'|"
                                 "22050|1|262|0.023|[]\n"),
            std::string::npos)
      << parsed;
  // Unlike the listing, the test run still reads the sound under an unsafe name, so rate and
  // duration are filled in and the name appears as a problem.
  EXPECT_NE(
      parsed.find(common + "'sound/bad\\\\xc0\\\\xaf.wav'|2358|2358|'stored'|'2025-01-01'|"
                           "'12:00:00'|22050|1|262|0.023|['unsafe name (not valid UTF-8)']\n"),
      std::string::npos)
      << parsed;
  EXPECT_NE(parsed.find("'ü.iwd'|'other'|'readme.txt'|5|5|'stored'|'2025-01-01'|'12:00:00'|None|"
                        "None|None|None|['CRC-32 mismatch (recorded 00000000, computed "
                        "3610a686)']\n"),
            std::string::npos)
      << parsed;
  // Two problems, the name and the CRC-32, then four sound entries: here the one with the unsafe
  // name counts too.
  EXPECT_TRUE(parsed.ends_with("'ü.iwd'|'total'|2|4\n")) << parsed;
  // The problems are lines on standard error all the same.
  EXPECT_NE(tested.err.find("zarvok: ü.iwd: readme.txt: CRC-32 mismatch"), std::string::npos);
  EXPECT_NE(tested.err.find("zarvok: ü.iwd: 4 sound entries tested, 2 problems\n"),
            std::string::npos)
      << tested.err;
}

}  // namespace
}  // namespace zarvok
