// Writes the benchmark archives: "large" (2,400 stored sound entries of 20 KB
// to 3 MB in 40 directories, about 570 MB), "small" (20,000 entries of 2 to
// 8 KB), "deflated" (1,200 deflated sound entries of 20 KB to 1 MB) or
// "images" (2,000 deflated entries that are not sounds, 150 KB each before
// deflate, like the game's image archives). The audio is pseudo-random, as
// incompressible as real ADPCM; the images compress about 2 to 1.
//
//   make_bench_archive KIND OUTPUT.iwd [--order sorted|round-robin|random]
//       [--directories N] [--entries N] [--megabytes N]
//
// Each entry's name, size and bytes follow from its number alone, so the
// orders hold the same entries: "sorted" puts each directory's entries one
// after another, as a packer that walks the tree does; "round-robin" gives
// consecutive entries to consecutive directories, as one that writes by
// another key does; "random" shuffles them. --entries sets their number,
// --megabytes sets it from the shape's mean size. Past 65,535 entries the
// archive ends with ZIP64 records, as a count that large needs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "samplekit/adpcm_encoder.h"
#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"

namespace {

using zarvok::samplekit::MakeSoundEntry;
using zarvok::samplekit::SoundEntryRecipe;
using zarvok::samplekit::ZipWriter;

constexpr std::size_t kDirectories = 40;
constexpr std::uint64_t kMost32 = 0xFFFFFFFFU;
constexpr std::size_t kMostClassicEntries = 0xFFFF;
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
  Random() = default;
  // A stream of its own for each seed.
  explicit Random(std::uint64_t seed)
      : state_(0x9E3779B97F4A7C15ULL ^ (seed * 0xD1B54A32D192ED03ULL)) {
    if (state_ == 0) state_ = 1;
    for (int i = 0; i < 4; ++i) Next();
  }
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

struct Options {
  std::string kind;
  const char* output = nullptr;
  std::string order = "sorted";
  std::size_t directories = kDirectories;
  std::size_t entries = 0;    // 0: the shape's own
  std::size_t megabytes = 0;  // 0: by entries
};

bool ParseOptions(int argc, char** argv, Options* options) {
  if (argc < 3) return false;
  options->kind = argv[1];
  options->output = argv[2];
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const char* value = argv[i + 1];
    const auto number = static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
    if (option == "--order") {
      options->order = value;
    } else if (option == "--directories" && number > 0) {
      options->directories = number;
    } else if (option == "--entries" && number > 0) {
      options->entries = number;
    } else if (option == "--megabytes" && number > 0) {
      options->megabytes = number;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && (options->order == "sorted" || options->order == "round-robin" ||
                           options->order == "random");
}

// The entries' numbers in the order they are written. Entry i belongs to
// directory i * directories / count, so "sorted" is the numbers as they come.
std::vector<std::size_t> WritingOrder(const Options& options, std::size_t count) {
  std::vector<std::size_t> order;
  order.reserve(count);
  if (options.order == "round-robin") {
    std::vector<std::vector<std::size_t>> of(options.directories);
    for (std::size_t i = 0; i < count; ++i) of[i * options.directories / count].push_back(i);
    for (std::size_t rank = 0; order.size() < count; ++rank) {
      for (const std::vector<std::size_t>& directory : of) {
        if (rank < directory.size()) order.push_back(directory[rank]);
      }
    }
    return order;
  }
  for (std::size_t i = 0; i < count; ++i) order.push_back(i);
  if (options.order == "random") {
    Random random(count);
    for (std::size_t i = count; i > 1; --i) {
      std::swap(order[i - 1], order[random.Next() % i]);
    }
  }
  return order;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "pcm-entry") return WritePcmEntry(argv[2]);
  Options options;
  const bool parsed = ParseOptions(argc, argv, &options);
  const Shape* shapes[] = {&kLarge, &kSmall, &kDeflated, &kImages};
  const char* names[] = {"large", "small", "deflated", "images"};
  const Shape* chosen = nullptr;
  for (std::size_t k = 0; k < 4 && parsed; ++k) {
    if (options.kind == names[k]) chosen = shapes[k];
  }
  if (chosen == nullptr) {
    std::fprintf(stderr,
                 "usage: make_bench_archive large|small|deflated|images OUTPUT.iwd "
                 "[--order sorted|round-robin|random] [--directories N] [--entries N] "
                 "[--megabytes N]\n");
    return 2;
  }
  const Shape& shape = *chosen;
  std::size_t count = options.entries != 0 ? options.entries : shape.entries;
  if (options.megabytes != 0) {
    // The mean of min + (max - min) * u^skew over u in [0, 1).
    const double mean = static_cast<double>(shape.min_size) +
                        static_cast<double>(shape.max_size - shape.min_size) / (shape.skew + 1.0);
    count =
        static_cast<std::size_t>(std::ceil(static_cast<double>(options.megabytes) * 1e6 / mean));
  }
  const bool images = options.kind == "images";
  const std::uint16_t method = options.kind == "deflated" || images ? 8 : 0;
  std::FILE* out = std::fopen(options.output, "wb");
  if (out == nullptr) {
    std::perror(options.output);
    return 1;
  }
  ZipWriter zip;
  bool ok = true;
  std::uint64_t written = 0;
  for (const std::size_t i : WritingOrder(options, count)) {
    if (!ok) break;
    Random random(i);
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
    const std::size_t directory = i * options.directories / count;
    std::string name =
        "sound/bank" + std::to_string(directory) + "/entry" + std::to_string(i) + ".wav";
    std::vector<std::uint8_t> data = MakeSoundEntry(recipe);
    if (images) {
      name = "images/set" + std::to_string(directory) + "/image" + std::to_string(i) + ".iwi";
      data[0] = 0x49;  // not the sound marker
    }
    // An entry that starts past 4 GiB is found through its ZIP64 block.
    zip.Add(name, data, {.method = method, .zip64 = {.local_offset = written >= kMost32}});
    const std::vector<std::uint8_t> local = zip.TakeLocalPart();
    written += local.size();
    ok = WriteAll(out, local);
  }
  const bool zip64 = count > kMostClassicEntries || written >= kMost32;
  ok = ok && WriteAll(out, zip.CentralPart(zip64 ? zarvok::samplekit::EndRecords::kZip64
                                                 : zarvok::samplekit::EndRecords::kClassic));
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::perror(options.output);
    return 1;
  }
  return 0;
}
