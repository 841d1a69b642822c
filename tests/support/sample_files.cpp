/*
 * Builds sound entries, writes the sample files to disk and checks what was extracted from them.
 * Writing and checking both walk samplekit::SampleSounds(), so a sound added there is covered by
 * both.
 */
#include "support/sample_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "samplekit/sound_entry.h"
#include "support/expected_wave.h"
#include "support/files.h"

namespace zarvok::testing {

std::vector<std::uint8_t> FilledSound(std::uint8_t channels, std::uint32_t length,
                                      std::uint8_t fill) {
  samplekit::SoundEntryRecipe recipe;
  recipe.channel_count = channels;
  // The stated length and the audio itself are separate fields of the recipe; both get `length`,
  // so that they agree.
  recipe.audio_length = length;
  recipe.audio.assign(length, fill);
  return samplekit::MakeSoundEntry(recipe);
}

std::vector<std::string> NamesOnlyWindowsRefuses() {
  return {"sound/a<b.wav",      "sound/a|b.wav",  "sound/q\"uote.wav", "sound/dot./x.wav",
          "sound/space /x.wav", "sound/dot.wav.", "sound/space.wav ",  "sound/x.wav:stream",
          "sound/con.wav",      "aux/x.wav"};
}

void WriteSampleTree(const std::filesystem::path& dir) {
  const std::string text = samplekit::kSampleText;
  WriteBytes(dir / samplekit::kSampleTextName, {text.begin(), text.end()});
  for (const samplekit::SampleSound& sound : samplekit::SampleSounds()) {
    WriteBytes(dir / sound.name, samplekit::MakeSampleSoundEntry(sound));
  }
}

void ExpectSampleSoundsBelow(const std::filesystem::path& root, std::vector<std::string> others) {
  for (const samplekit::SampleSound& sound : samplekit::SampleSounds()) {
    // `others` is taken by value and grows into the full list of expected names.
    others.push_back(sound.name);
    EXPECT_EQ(ReadBytes(root / sound.name), ExpectedFileFor(samplekit::MakeSampleSoundEntry(sound)))
        << sound.name;
  }
  // FilesBelow returns sorted names, so the expected list must be sorted as well. Comparing whole
  // lists also catches a file too many.
  std::sort(others.begin(), others.end());
  EXPECT_EQ(FilesBelow(root), others);
}

}  // namespace zarvok::testing
