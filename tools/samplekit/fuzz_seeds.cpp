#include "samplekit/fuzz_seeds.h"

#include <utility>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "util/coding.h"

namespace zarvok::samplekit {
namespace {

constexpr std::uint16_t kDeflate = 8;
constexpr std::size_t kLocalHeaderSize = 30;

std::vector<std::uint8_t> Sound(std::uint8_t channels, std::uint32_t length,
                                std::size_t stored_audio) {
  SoundEntryRecipe recipe;
  recipe.channel_count = channels;
  recipe.audio_length = length;
  recipe.audio.assign(stored_audio, 0x5A);
  return MakeSoundEntry(recipe);
}

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// A sound entry whose audio is `audio_bytes` zeros: deflated, a bomb's shape.
std::vector<std::uint8_t> SilentSound(std::size_t audio_bytes) {
  SoundEntryRecipe recipe;
  recipe.audio_length = static_cast<std::uint32_t>(audio_bytes);
  recipe.audio.assign(audio_bytes, 0);
  return MakeSoundEntry(recipe);
}

// Entries whose data hold the next entry's local entry, `levels` deep: each
// one's bytes lie inside the one before it.
std::vector<std::uint8_t> QuotedEntries(std::size_t levels) {
  const auto name = [](std::size_t level) { return "sound/q" + std::to_string(level) + ".wav"; };
  std::vector<std::uint8_t> inner = Sound(1, 8, 8);
  for (std::size_t level = levels; level > 1; --level) {
    ZipWriter wrapper;
    wrapper.Add(name(level), inner);
    inner = wrapper.LocalPart();
  }
  ZipWriter zip;
  std::uint64_t offset = zip.Add(name(1), inner) + kLocalHeaderSize + name(1).size();
  ByteSpan data(inner);
  for (std::size_t level = 2; level <= levels; ++level) {
    data = data.subspan(kLocalHeaderSize + name(level).size());
    zip.ListAt(offset, name(level), data);
    offset += kLocalHeaderSize + name(level).size();
  }
  return zip.Finish();
}

// Where the end record and the directory of an archive without a comment lie.
constexpr std::size_t kEndRecordSize = 22;
std::size_t EndRecord(const std::vector<std::uint8_t>& archive) {
  return archive.size() - kEndRecordSize;
}
std::size_t Directory(const std::vector<std::uint8_t>& archive) {
  return DecodeFixed32(&archive[EndRecord(archive) + 16]);
}

// Damage that once lost a sound entry without a word: a stored entry's
// compressed size 0 in the directory, an end record that counts no entries,
// and a local extra length 4 too long in front of a descriptor.
void AddLostSoundShapes(std::vector<NamedBytes>* seeds) {
  constexpr std::size_t kCentralCompressedSize = 20;
  constexpr std::size_t kEndTotalEntries = 10;
  constexpr std::size_t kLocalExtraLength = 28;
  ZipWriter zip;
  zip.Add("sound/a.wav", Sound(1, 16, 16));
  zip.Add("sound/b.wav", Sound(2, 16, 16), {.descriptor = Descriptor::kWithSignature});
  const std::vector<std::uint8_t> whole = zip.Finish();
  std::vector<std::uint8_t> archive = whole;
  EncodeFixed32(&archive[Directory(archive) + kCentralCompressedSize], 0);
  seeds->push_back({"directory-size-zero", archive});
  archive = whole;
  EncodeFixed16(&archive[EndRecord(archive) + kEndTotalEntries - 2], 0);
  EncodeFixed16(&archive[EndRecord(archive) + kEndTotalEntries], 0);
  seeds->push_back({"end-record-counts-none", archive});
  archive = whole;
  const std::size_t second = kLocalHeaderSize + 11 + Sound(1, 16, 16).size();
  archive[second + kLocalExtraLength] += 4;
  seeds->push_back({"local-extra-length-off", archive});
}

// A local extra length of 4 with no extra field there (the central record's
// 0): read by it, the data run 4 bytes into what follows them, the next
// local header, the central directory or the data descriptor.
void AddExtraLengthShapes(std::vector<NamedBytes>* seeds) {
  constexpr std::size_t kLocalExtraLength = 28;
  ZipWriter zip;
  const std::uint64_t first = zip.Add("sound/a.wav", Sound(1, 16, 16));
  const std::uint64_t second = zip.Add("sound/b.wav", Sound(2, 16, 16), {.method = kDeflate});
  const std::uint64_t third =
      zip.Add("sound/c.wav", Sound(1, 16, 16), {.descriptor = Descriptor::kWithSignature});
  const std::vector<std::uint8_t> whole = zip.Finish();
  for (const auto& [name, local] : {std::pair{"local-extra-length-no-field-first", first},
                                    std::pair{"local-extra-length-no-field-deflated", second},
                                    std::pair{"local-extra-length-no-field-descriptor", third}}) {
    std::vector<std::uint8_t> archive = whole;
    archive[local + kLocalExtraLength] = 4;
    seeds->push_back({name, archive});
  }
}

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
  {
    ZipWriter zip;
    zip.Add("sound/z1.wav", Sound(1, 8, 8), {.zip64 = kAllZip64});
    zip.Add("sound/z2.wav", Sound(2, 8, 8),
            {.method = kDeflate, .descriptor = Descriptor::kWithSignature, .zip64 = kAllZip64});
    zip.Add("sound/z3.wav", Sound(1, 8, 8),
            {.descriptor = Descriptor::kWithoutSignature, .zip64 = {.compressed_size = true}});
    seeds.push_back({"zip64", zip.Finish(EndRecords::kZip64)});
    seeds.push_back({"zip64-no-directory", zip.LocalPart()});
  }
  {
    ZipWriter zip;
    zip.Add("sound/once.wav", Sound(1, 8, 8));
    zip.Add("sound/other.wav", Sound(2, 8, 8), {.method = kDeflate});
    for (int i = 0; i < 40; ++i) zip.ListAgain(0);
    seeds.push_back({"listed-again", zip.Finish()});
  }
  seeds.push_back({"quoted-overlap", QuotedEntries(4)});
  {
    // 2 MiB of audio from 2 KB, declared truly and falsely.
    const std::vector<std::uint8_t> silent = SilentSound(std::size_t{2} << 20);
    ZipWriter zip;
    zip.Add("sound/bomb.wav", silent, {.method = kDeflate});
    zip.Add("sound/lying-bomb.wav", silent, {.method = kDeflate, .size = 4096});
    seeds.push_back({"deflate-bomb", zip.Finish()});
  }
  {
    // Flag bit 3 and no descriptor, the sizes in the headers: every search fails.
    ZipWriter zip;
    // The name is appended to, not "n" + ...: GCC 12 warns of an overlap there.
    for (int i = 0; i < 150; ++i) {
      zip.Add(std::string("n").append(std::to_string(i)), Text("x"), {.flags = 1U << 3});
    }
    seeds.push_back({"descriptors-missing-no-directory", zip.LocalPart()});
  }
  {
    // Flag bit 11 names UTF-8; without it the bytes are code page 437.
    constexpr std::uint16_t kUtf8 = 1U << 11;
    ZipWriter zip;
    zip.Add("sound/\xc3\xa9/\xe3\x83\x89.wav", Sound(1, 4, 4), {.flags = kUtf8});
    zip.Add("sound/\xc0\xaf.wav", Sound(1, 4, 4), {.flags = kUtf8});
    zip.Add("sound/caf\x82.wav", Sound(1, 4, 4));
    seeds.push_back({"name-encodings", zip.Finish()});
  }
  AddLostSoundShapes(&seeds);
  AddExtraLengthShapes(&seeds);
  {
    // The archive's end cuts the audio of its last sound, stored or deflated
    // (audio that does not deflate to nothing, so that the cut lands in it).
    SoundEntryRecipe noisy;
    noisy.channel_count = 2;
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < 1048; ++i) {
      noise = noise * 1103515245U + 12345U;
      noisy.audio.push_back(static_cast<std::uint8_t>(noise >> 16));
    }
    noisy.audio_length = static_cast<std::uint32_t>(noisy.audio.size());
    for (const std::uint16_t method : {std::uint16_t{0}, kDeflate}) {
      ZipWriter zip;
      zip.Add("sound/whole.wav", Sound(1, 16, 16));
      zip.Add("sound/cut.wav", MakeSoundEntry(noisy), {.method = method});
      std::vector<std::uint8_t> archive = zip.LocalPart();
      archive.resize(archive.size() - 300);
      seeds.push_back({method == 0 ? "cut-inside-audio" : "cut-inside-deflated-audio", archive});
    }
  }
  return seeds;
}

}  // namespace zarvok::samplekit
