// Sound entries as the game's packer stores them: private header, then audio.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "util/coding.h"

namespace zarvok::samplekit {

struct SoundEntryRecipe {
  std::uint32_t sample_rate = 22050;
  std::uint8_t channel_count = 1;
  std::uint32_t audio_length = 0;   // the announced length
  std::vector<std::uint8_t> audio;  // the audio bytes actually stored
  std::size_t trailing_bytes = 0;   // stored after the audio
  std::uint8_t filler = 0;          // value of the header bytes that are not read
};

// The entry data: 2096-byte private header (marker, rate, channels, length),
// the audio, and any trailing bytes.
std::vector<std::uint8_t> MakeSoundEntry(const SoundEntryRecipe& recipe);

// Interleaved 16-bit sine tones, one frequency per channel.
std::vector<std::int16_t> MakeTone(std::span<const double> frequencies, std::uint32_t sample_rate,
                                   std::size_t frames);

// One sound of the sample archive: where it goes and what it holds.
struct SampleSound {
  std::string name;
  std::uint32_t sample_rate;
  std::vector<double> frequencies;  // one per channel
  std::size_t frames;
};

// The sounds of the sample archive, mono and stereo at 22050 and 44100 Hz.
const std::vector<SampleSound>& SampleSounds();

// Name and contents of the sample archive's one entry that is not a sound.
inline constexpr const char* kSampleTextName = "readme.txt";
inline constexpr const char* kSampleText = "Sample archive for zarvok.\n";

// The sample sound encoded as Microsoft ADPCM and wrapped as a sound entry.
std::vector<std::uint8_t> MakeSampleSoundEntry(const SampleSound& sound);

// The whole sample archive: the text entry first, then every sample sound.
std::vector<std::uint8_t> MakeSampleArchive();

}  // namespace zarvok::samplekit
