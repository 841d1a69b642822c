// Writes the benchmark archives: "large" (2,400 stored sound entries of 20 KB
// to 3 MB in 40 directories, about 570 MB), "small" (24,000 entries of 2 to
// 8 KB), "deflated" (600 deflated sound entries of 20 KB to 1 MB) or "images"
// (2,000 deflated entries that are not sounds, 150 KB each before deflate,
// like the game's image archives). The audio is pseudo-random, as
// incompressible as real ADPCM; the images compress about 2 to 1.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "samplekit/adpcm_encoder.h"
#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"

namespace {

using zarvok::samplekit::MakeSoundEntry;
using zarvok::samplekit::SoundEntryRecipe;
using zarvok::samplekit::ZipWriter;

constexpr std::size_t kDirectories = 40;
constexpr std::size_t kHeaderSize = 2096;

struct Shape {
  std::size_t entries;
  std::size_t min_size;
  std::size_t max_size;
  double skew;  // sizes are min + (max - min) * u^skew, u uniform in [0, 1)
};

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr Shape kLarge{2400, 20 * kKiB, 3 * kMiB, 16.5};
constexpr Shape kSmall{20000, 2 * kKiB, 8 * kKiB, 1.0};
constexpr Shape kDeflated{1200, 20 * kKiB, kMiB, 8.0};
constexpr Shape kImages{2000, 150 * kKiB, 150 * kKiB, 1.0};

class Random {
 public:
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

bool WriteAll(std::FILE* out, const std::vector<std::uint8_t>& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

// One loose stereo sound entry of 100 MB of audio, encoded from a tone, as
// another tool would have taken it out of an archive.
int WritePcmEntry(const char* path) {
  constexpr std::size_t kAudioBytes = std::size_t{100} << 20;
  const std::vector<double> frequencies = {440.0, 660.0};
  SoundEntryRecipe recipe;
  recipe.sample_rate = 44100;
  recipe.channel_count = 2;
  // A second of tone, encoded once: its whole blocks repeated make the rest.
  const std::vector<std::uint8_t> second = zarvok::samplekit::EncodeMsAdpcm(
      zarvok::samplekit::MakeTone(frequencies, recipe.sample_rate, 44032), 2);
  while (recipe.audio.size() < kAudioBytes) {
    recipe.audio.insert(recipe.audio.end(), second.begin(), second.end());
  }
  recipe.audio.resize(kAudioBytes);
  recipe.audio_length = static_cast<std::uint32_t>(recipe.audio.size());
  std::FILE* out = std::fopen(path, "wb");
  const std::vector<std::uint8_t> entry = MakeSoundEntry(recipe);
  const bool ok = out != nullptr && WriteAll(out, entry) && std::fclose(out) == 0;
  if (!ok) std::perror(path);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc == 3 ? argv[1] : "";
  if (kind == "pcm-entry") return WritePcmEntry(argv[2]);
  const Shape* shapes[] = {&kLarge, &kSmall, &kDeflated, &kImages};
  const char* names[] = {"large", "small", "deflated", "images"};
  const Shape* chosen = nullptr;
  for (std::size_t k = 0; k < 4; ++k) {
    if (kind == names[k]) chosen = shapes[k];
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "usage: make_bench_archive large|small|deflated|images OUTPUT.iwd\n");
    return 2;
  }
  const Shape& shape = *chosen;
  const bool images = kind == "images";
  const std::uint16_t method = kind == "deflated" || images ? 8 : 0;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  Random random;
  ZipWriter zip;
  bool ok = true;
  for (std::size_t i = 0; i < shape.entries && ok; ++i) {
    const auto size = static_cast<std::size_t>(
        static_cast<double>(shape.min_size) +
        static_cast<double>(shape.max_size - shape.min_size) * std::pow(random.Unit(), shape.skew));
    SoundEntryRecipe recipe;
    recipe.sample_rate = i % 2 == 0 ? 22050 : 44100;
    recipe.channel_count = i % 3 == 0 ? 2 : 1;
    recipe.audio.resize(size > kHeaderSize ? size - kHeaderSize : 0);
    for (std::size_t b = 0; b + 8 <= recipe.audio.size(); b += 8) {
      std::uint64_t word = random.Next();
      // Image-like data: half of each word predictable, so they deflate.
      if (images) word &= 0x0F0F0F0F0F0F0F0FULL;
      std::memcpy(recipe.audio.data() + b, &word, sizeof(word));
    }
    recipe.audio_length = static_cast<std::uint32_t>(recipe.audio.size());
    // Packers walk a directory tree: each directory's entries stand together.
    std::string name = "sound/bank" + std::to_string(i * kDirectories / shape.entries) + "/entry" +
                       std::to_string(i) + ".wav";
    std::vector<std::uint8_t> data = MakeSoundEntry(recipe);
    if (images) {
      name = "images/set" + std::to_string(i * kDirectories / shape.entries) + "/image" +
             std::to_string(i) + ".iwi";
      data[0] = 0x49;  // not the sound marker
    }
    zip.Add(name, data, {.method = method});
    ok = WriteAll(out, zip.TakeLocalPart());
  }
  ok = ok && WriteAll(out, zip.CentralPart());
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
