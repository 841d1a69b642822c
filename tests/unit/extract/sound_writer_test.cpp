/*
 * Runs WriteSoundEntry over a fake disk and a recording console, and checks the outcome, the bytes
 * on disk and the exact reports. Entry builds the input, and Target names where it goes. The four
 * writes share one disk and one console, so the lists compared at the end hold the whole run in
 * order, and a new write in between changes them.
 */
#include "extract/sound_writer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "support/expected_wave.h"
#include "support/fake_disk.h"

namespace zarvok {
namespace {

// The header announces one audio length while the entry may hold another: Entry(500, 200) yields
// an entry cut 300 bytes short.
std::vector<std::uint8_t> Entry(std::uint32_t announced, std::size_t stored) {
  samplekit::SoundEntryRecipe recipe;
  recipe.channel_count = 1;
  recipe.audio_length = announced;
  recipe.audio.assign(stored, 0x5A);
  return samplekit::MakeSoundEntry(recipe);
}

SoundTarget Target(OutputDirectory& directory, std::string_view name) {
  // A deque because push_back leaves references to its earlier strings valid, which a growing
  // vector would not.
  static std::deque<std::string> shown;  // outlives the targets that point at it
  shown.push_back("out/" + std::string(name));
  return {directory, name, shown.back(), std::nullopt};
}

TEST(SoundWriterTest, WritesOneFileOrNothingAndNamesEachFault) {
  testing::FakeDisk disk;
  testing::RecordingConsole console;
  const Reporter reporter(console, "a.iwd");
  Status opened;
  const std::unique_ptr<OutputDirectory> out = disk.OpenDirectory("out", {}, &opened, nullptr);
  disk.refused_files.insert("out/refused.wav");

  const std::vector<std::uint8_t> whole = Entry(500, 500);
  SoundWrite written = WriteSoundEntry(whole, Target(*out, "a.wav"), reporter, "sound/a.wav");
  EXPECT_EQ(written.outcome, SoundWriteOutcome::kWritten);
  // The count covers 2096 bytes besides the 500 of audio.
  EXPECT_EQ(written.bytes, 2096U + 500U);
  EXPECT_EQ(disk.files.at("out/a.wav"), testing::ExpectedFileFor(whole));

  const std::vector<std::uint8_t> cut = Entry(500, 200);
  SoundWrite partial = WriteSoundEntry(cut, Target(*out, "cut.wav"), reporter, "sound/cut.wav");
  // Missing audio is no failure: the 200 bytes present are written, the flag is set and a report
  // says so.
  EXPECT_EQ(partial.outcome, SoundWriteOutcome::kWritten);
  EXPECT_TRUE(partial.audio_cut_short);

  std::vector<std::uint8_t> short_entry = whole;
  short_entry.resize(100);
  EXPECT_EQ(WriteSoundEntry(short_entry, Target(*out, "b.wav"), reporter, "sound/b.wav").outcome,
            SoundWriteOutcome::kShorterThanHeader);
  EXPECT_EQ(WriteSoundEntry(whole, Target(*out, "refused.wav"), reporter, {}).outcome,
            SoundWriteOutcome::kNotWritten);

  // b.wav is absent because an entry shorter than its header is turned down before the disk is
  // asked; refused.wav is listed because its failure came from the disk.
  EXPECT_EQ(disk.write_calls,
            (std::vector<std::string>{"out/a.wav", "out/cut.wav", "out/refused.wav"}));
  EXPECT_EQ(console.reports,
            (std::vector<std::string>{
                "zarvok: a.iwd: sound/cut.wav: audio cut short: 200 of 500 bytes present; "
                "wrote those",
                "zarvok: a.iwd: sound/b.wav: sound entry of 100 bytes is shorter than its header; "
                "nothing written",
                "zarvok: a.iwd: cannot write out/refused.wav: No space left on device",
            }));
}

}  // namespace
}  // namespace zarvok
