// Writes the benchmark archives: "large" (2,400 stored sound entries of 20 KB
// to 3 MB in 40 directories, about 570 MB) or "small" (24,000 entries of 2 to
// 8 KB). The audio is pseudo-random, as incompressible as real ADPCM.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
constexpr Shape kLarge{2400, 20 * kKiB, 3 * kKiB* kKiB, 14.0};
constexpr Shape kSmall{24000, 2 * kKiB, 8 * kKiB, 1.0};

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "large") != 0 && std::strcmp(argv[1], "small") != 0)) {
    std::fprintf(stderr, "usage: make_bench_archive large|small OUTPUT.iwd\n");
    return 2;
  }
  const Shape& shape = std::strcmp(argv[1], "large") == 0 ? kLarge : kSmall;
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
      std::memcpy(recipe.audio.data() + b, &word, sizeof(word));
    }
    recipe.audio_length = static_cast<std::uint32_t>(recipe.audio.size());
    // Packers walk a directory tree: each directory's entries stand together.
    std::string name = "sound/bank" + std::to_string(i * kDirectories / shape.entries) + "/entry" +
                       std::to_string(i) + ".wav";
    zip.Add(name, MakeSoundEntry(recipe));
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
