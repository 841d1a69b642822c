/*
 * Synthesises sounds and packs them into an archive held in memory. A row of the sample table
 * becomes interleaved PCM, is encoded as ADPCM, placed behind a fixed-size header and handed to a
 * ZipWriter. The header step works from its recipe alone, so a caller can also build an entry
 * whose announced length disagrees with its audio.
 */
#include "samplekit/sound_entry.h"

#include <cmath>
#include <numbers>

#include "samplekit/adpcm_encoder.h"
#include "samplekit/zip_writer.h"

namespace zarvok::samplekit {
namespace {

constexpr std::size_t kHeaderSize = 2096;
constexpr std::size_t kSampleRateOffset = 8;
constexpr std::size_t kChannelCountOffset = 12;
constexpr std::size_t kAudioLengthOffset = 48;
constexpr std::uint8_t kMarker = 0x01;
constexpr double kToneAmplitude = 0.5 * 32767.0;

}  // namespace

std::vector<std::uint8_t> MakeSoundEntry(const SoundEntryRecipe& recipe) {
  std::vector<std::uint8_t> data;
  data.reserve(kHeaderSize + recipe.audio.size() + recipe.trailing_bytes);
  // Fills the whole header with the filler first; the field writes below must come after it or
  // they would be overwritten.
  data.assign(kHeaderSize, recipe.filler);
  data[0] = kMarker;
  EncodeFixed32(data.data() + kSampleRateOffset, recipe.sample_rate);
  data[kChannelCountOffset] = recipe.channel_count;
  // Written as given, without a comparison with recipe.audio.size(); a caller that wants a
  // consistent entry sets both.
  EncodeFixed32(data.data() + kAudioLengthOffset, recipe.audio_length);
  data.insert(data.end(), recipe.audio.begin(), recipe.audio.end());
  data.insert(data.end(), recipe.trailing_bytes, 0xEE);
  return data;
}

std::vector<std::int16_t> MakeTone(std::span<const double> frequencies, std::uint32_t sample_rate,
                                   std::size_t frames) {
  std::vector<std::int16_t> samples;
  samples.reserve(frames * frequencies.size());
  for (std::size_t i = 0; i < frames; ++i) {
    for (double frequency : frequencies) {
      // The phase comes from the frame index rather than a running sum, so rounding errors do not
      // build up over a long tone. A peak of 16383.5 rounds to 16384, well inside the 16-bit
      // range.
      double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) /
                     static_cast<double>(sample_rate);
      samples.push_back(static_cast<std::int16_t>(std::lround(kToneAmplitude * std::sin(phase))));
    }
  }
  return samples;
}

const std::vector<SampleSound>& SampleSounds() {
  // A sound lasts frames / sample_rate: 33075 frames at 22050 Hz are 1.5 seconds, 22050 at 44100
  // Hz half a second.
  static const std::vector<SampleSound> sounds = {
      {"sound/music/tone_mono_22k.wav", 22050, {440.0}, 22050},
      {"sound/music/tone_stereo_44k.wav", 44100, {440.0, 660.0}, 44100},
      {"sound/weapons/rifle/shot_mono_44k.wav", 44100, {1000.0}, 22050},
      {"sound/voice/chatter_stereo_22k.wav", 22050, {300.0, 500.0}, 33075},
  };
  return sounds;
}

std::vector<std::uint8_t> MakeSampleSoundEntry(const SampleSound& sound) {
  const int channels = static_cast<int>(sound.frequencies.size());
  std::vector<std::int16_t> tone = MakeTone(sound.frequencies, sound.sample_rate, sound.frames);
  SoundEntryRecipe recipe;
  recipe.sample_rate = sound.sample_rate;
  recipe.channel_count = static_cast<std::uint8_t>(channels);
  recipe.audio = EncodeMsAdpcm(tone, channels);
  // Counts encoded bytes, not samples, so it has to follow the encoding.
  recipe.audio_length = static_cast<std::uint32_t>(recipe.audio.size());
  return MakeSoundEntry(recipe);
}

std::vector<std::uint8_t> MakeSampleArchive() {
  ZipWriter zip;
  std::string text = kSampleText;
  zip.Add(kSampleTextName,
          ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  for (const SampleSound& sound : SampleSounds()) {
    std::vector<std::uint8_t> entry = MakeSampleSoundEntry(sound);
    zip.Add(sound.name, entry);
  }
  return zip.Finish();
}

}  // namespace zarvok::samplekit
