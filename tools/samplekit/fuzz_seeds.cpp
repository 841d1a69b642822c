#include "samplekit/fuzz_seeds.h"

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"

namespace zarvok::samplekit {
namespace {

constexpr std::uint16_t kDeflate = 8;

std::vector<std::uint8_t> Sound(std::uint8_t channels, std::uint32_t length,
                                std::size_t stored_audio) {
  SoundEntryRecipe recipe;
  recipe.channel_count = channels;
  recipe.audio_length = length;
  recipe.audio.assign(stored_audio, 0x5A);
  return MakeSoundEntry(recipe);
}

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<NamedBytes> FuzzSeeds() {
  std::vector<NamedBytes> seeds;
  {
    ZipWriter zip;
    zip.Add("sound/a/mono.wav", Sound(1, 16, 16));
    zip.Add("sound/a/stereo.wav", Sound(2, 16, 16), {.method = kDeflate});
    zip.Add("readme.txt", Text("text"));
    seeds.push_back({"directory", zip.Finish()});
    seeds.push_back({"no-directory", zip.LocalPart()});
  }
  {
    ZipWriter zip;
    zip.Add("sound/d1.wav", Sound(1, 8, 8), {.descriptor = Descriptor::kWithSignature});
    zip.Add("sound/d2.wav", Sound(2, 8, 8),
            {.method = kDeflate, .descriptor = Descriptor::kWithoutSignature});
    seeds.push_back({"descriptors", zip.Finish()});
    seeds.push_back({"descriptors-no-directory", zip.LocalPart()});
  }
  {
    ZipWriter zip;
    zip.Add("sound/bare.wav", Sound(3, 8, 8));
    zip.Add("sound/short-audio.wav", Sound(1, 64, 8));
    std::vector<std::uint8_t> stub = Sound(1, 8, 8);
    stub.resize(100);
    zip.Add("sound/stub.wav", stub);
    zip.Add("sound/bad-crc.wav", Sound(1, 8, 8), {.crc32 = 1});
    seeds.push_back({"faults", zip.Finish()});
  }
  {
    ZipWriter zip;
    for (const char* name : {"../x.wav", "/x.wav", "C:x.wav", "sound\\..\\x.wav", "sound/con.wav",
                             "sound/x:y.wav", "x.wav"}) {
      zip.Add(name, Sound(1, 4, 4));
    }
    zip.Add("sound/secret.wav", Sound(1, 4, 4), {.flags = 1});
    zip.Add("sound/bzip2.wav", Sound(1, 4, 4), {.method = 12});
    seeds.push_back({"names-and-methods", zip.Finish()});
  }
  return seeds;
}

}  // namespace zarvok::samplekit
