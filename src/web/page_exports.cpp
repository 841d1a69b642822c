// The functions the page calls, in C terms: numbers, and bytes in the
// module's memory. 64-bit offsets pass as doubles, exact below 2^53.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "extract/sound_writer.h"
#include "names/entry_name.h"
#include "names/name_pattern.h"
#include "platform/line_sink.h"
#include "wave/sound_entry_header.h"
#include "web/crc32_combine.h"
#include "web/memory_output.h"
#include "web/page_archive.h"
#include "web/page_words.h"
#include "words/fault_words.h"
#include "words/reporter.h"
#include "zip/zip_codec.h"

#define ZV_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace zarvok {
namespace {

PageArchive& Archive() {
  static PageArchive archive;
  return archive;
}

// What the page hands over: a file's bytes, and apart from them, text.
std::vector<std::uint8_t>& Buffer() {
  static std::vector<std::uint8_t> buffer;
  return buffer;
}

// Inflated bytes, apart from the file's bytes that the buffer holds meanwhile.
std::vector<std::uint8_t>& Inflated() {
  static std::vector<std::uint8_t> inflated;
  return inflated;
}

std::vector<char>& Scratch() {
  static std::vector<char> scratch;
  return scratch;
}

std::string& Text() {
  static std::string text;
  return text;
}

// The CRC-32 of the buffer's bytes behind an entry's header, from the
// entry's check, until the buffer is handed out again: a sound file that
// ends in those bytes needs only its own header read for its CRC-32.
struct AudioCrc {
  bool known = false;
  std::size_t begin = 0;
  std::size_t length = 0;
  std::uint32_t crc = 0;
};

AudioCrc& CheckedAudio() {
  static AudioCrc audio;
  return audio;
}

MemoryOutput& Output() {
  static MemoryOutput output;
  return output;
}

class TextSink : public LineSink {
 public:
  void Report(std::string_view line) override {
    Text() += line;
    Text() += '\n';
  }
  void Listing(std::string_view line) override { Report(line); }
};

std::uint64_t Whole(double value) { return value < 0 ? 0 : static_cast<std::uint64_t>(value); }

const PageEntry* EntryAt(std::uint32_t i) {
  return i < Archive().size() ? &Archive().entry(i) : nullptr;
}

}  // namespace
}  // namespace zarvok

using zarvok::Archive;
using zarvok::Buffer;
using zarvok::ByteSpan;
using zarvok::EntryAt;
using zarvok::Inflated;
using zarvok::Scratch;
using zarvok::Text;
using zarvok::Whole;

ZV_EXPORT(zv_buffer) std::uint8_t* zv_buffer(std::uint32_t size) {
  zarvok::CheckedAudio().known = false;  // the page is about to write over it
  if (Buffer().size() < size) Buffer().resize(size);
  return Buffer().data();
}

ZV_EXPORT(zv_inflated_buffer) std::uint8_t* zv_inflated_buffer(std::uint32_t size) {
  Inflated().resize(size);
  return Inflated().data();
}

ZV_EXPORT(zv_scratch) char* zv_scratch(std::uint32_t size) {
  if (Scratch().size() < size) Scratch().resize(size);
  return Scratch().data();
}

// The archive's name is in the scratch area.
ZV_EXPORT(zv_start) void zv_start(std::uint32_t name_length, int windows_rules) {
  Archive().Start(std::string(Scratch().data(), name_length),
                  windows_rules != 0 ? zarvok::NameRules::kWindows : zarvok::NameRules::kPortable);
}

// The buffer holds the file's tail; -1 when it holds no end record.
ZV_EXPORT(zv_directory_start)
double zv_directory_start(std::uint32_t tail_length, double tail_offset, double file_size) {
  const std::optional<std::uint64_t> start = zarvok::PageArchive::DirectoryStart(
      ByteSpan(Buffer().data(), tail_length), Whole(tail_offset), Whole(file_size));
  return start ? static_cast<double>(*start) : -1;
}

// 0: the directory is found; 1: there is none; 2: it is damaged.
ZV_EXPORT(zv_open_directory)
int zv_open_directory(std::uint32_t length, double start, double file_size) {
  std::vector<std::uint8_t> bytes(Buffer().begin(), Buffer().begin() + length);
  return static_cast<int>(
      Archive().OpenDirectory(std::move(bytes), Whole(start), Whole(file_size)));
}

ZV_EXPORT(zv_open_whole) int zv_open_whole(std::uint32_t length) {
  std::vector<std::uint8_t> bytes(Buffer().begin(), Buffer().begin() + length);
  return static_cast<int>(Archive().OpenWhole(std::move(bytes)));
}

ZV_EXPORT(zv_count) std::uint32_t zv_count() {
  return static_cast<std::uint32_t>(Archive().size());
}

ZV_EXPORT(zv_need_begin) double zv_need_begin(std::uint32_t i) {
  return i < Archive().size() ? static_cast<double>(Archive().Need(i).first) : 0;
}

ZV_EXPORT(zv_need_end) double zv_need_end(std::uint32_t i) {
  return i < Archive().size() ? static_cast<double>(Archive().Need(i).second) : 0;
}

// The buffer holds the file's bytes from `window_offset`. Returns the
// entry's state: 0 listed, 1 not a sound, 2 to be inflated.
ZV_EXPORT(zv_locate)
int zv_locate(std::uint32_t i, double window_offset, std::uint32_t window_length) {
  if (i >= Archive().size()) return -1;
  return static_cast<int>(
      Archive().Locate(i, ByteSpan(Buffer().data(), window_length), Whole(window_offset)));
}

// zv_inflated_buffer holds the entry's inflated bytes.
ZV_EXPORT(zv_inflated) int zv_inflated(std::uint32_t i, std::uint32_t length, int ended) {
  if (i >= Archive().size() || length > Inflated().size()) return -1;
  const int state =
      static_cast<int>(Archive().Inflated(i, ByteSpan(Inflated().data(), length), ended != 0));
  // A long entry's room is given back; a short one's kept for the next.
  Inflated().clear();
  if (Inflated().capacity() > (std::size_t{16} << 20)) Inflated().shrink_to_fit();
  return state;
}

// An entry's line and notes, and the archive's notes, as text in Text().
ZV_EXPORT(zv_entry_text) std::uint32_t zv_entry_text(std::uint32_t i, int notes) {
  const zarvok::PageEntry* held = EntryAt(i);
  Text() = held == nullptr ? std::string() : notes != 0 ? held->notes : held->line;
  return static_cast<std::uint32_t>(Text().size());
}

ZV_EXPORT(zv_archive_text) std::uint32_t zv_archive_text() {
  Text() = Archive().archive_notes();
  return static_cast<std::uint32_t>(Text().size());
}

ZV_EXPORT(zv_text) const char* zv_text() { return Text().data(); }

ZV_EXPORT(zv_text_length) std::uint32_t zv_text_length() {
  return static_cast<std::uint32_t>(Text().size());
}

ZV_EXPORT(zv_data_offset) double zv_data_offset(std::uint32_t i) {
  const zarvok::PageEntry* held = EntryAt(i);
  return held == nullptr ? 0 : static_cast<double>(held->data_offset);
}

ZV_EXPORT(zv_stored_size) double zv_stored_size(std::uint32_t i) {
  const zarvok::PageEntry* held = EntryAt(i);
  return held == nullptr ? 0 : static_cast<double>(held->stored_size);
}

ZV_EXPORT(zv_size) double zv_size(std::uint32_t i) {
  const zarvok::PageEntry* held = EntryAt(i);
  return held == nullptr ? 0 : static_cast<double>(held->size);
}

ZV_EXPORT(zv_method) int zv_method(std::uint32_t i) {
  const zarvok::PageEntry* held = EntryAt(i);
  return held == nullptr ? -1 : held->method;
}

ZV_EXPORT(zv_recorded_crc32) std::uint32_t zv_recorded_crc32(std::uint32_t i) {
  const zarvok::PageEntry* held = EntryAt(i);
  return held == nullptr ? 0 : held->listed.crc32;
}

// The CRC-32 of the entry data in the buffer; when it is not `recorded`,
// Text() holds the tool's line for it, about the archive and the entry
// named one after the other in the scratch area.
ZV_EXPORT(zv_check_crc32)
int zv_check_crc32(std::uint32_t length, std::uint32_t recorded, std::uint32_t archive_length,
                   std::uint32_t entry_length) {
  const ByteSpan data(Buffer().data(), length);
  const std::size_t head = std::min<std::size_t>(length, zarvok::kSoundEntryHeaderSize);
  const std::uint32_t audio = zarvok::Crc32(data.subspan(head));
  const std::uint32_t computed =
      zarvok::Crc32Combine(zarvok::Crc32(data.first(head)), audio, length - head);
  zarvok::CheckedAudio() = {true, head, length - head, audio};
  Text().clear();
  if (computed == recorded) return 1;
  const std::string archive(Scratch().data(), archive_length);
  const std::string entry(Scratch().data() + archive_length, entry_length);
  zarvok::TextSink sink;
  zarvok::Reporter(sink, archive).Report(entry, zarvok::CrcMismatchWords(recorded, computed));
  return 0;
}

// The sound file for the entry data in the buffer (an archive entry named
// in the scratch area, or with `loose` a file that another tool took out
// of an archive, named so), as the tool writes it: MS ADPCM behind a
// rebuilt header, or with `pcm` 16-bit PCM. Its lines go to Text(); the
// file is at zv_file. Returns 0 written, 1 written with damage named,
// 2 nothing written.
ZV_EXPORT(zv_make_file)
int zv_make_file(std::uint32_t length, int pcm, std::uint32_t name_length, int loose) {
  using namespace zarvok;
  Text().clear();
  const std::string name(Scratch().data(), name_length);
  const ByteSpan data(Buffer().data(), length);
  TextSink sink;
  const Reporter reporter(sink, loose != 0 ? std::string_view(name) : std::string_view());
  const std::string_view entry = loose != 0 ? std::string_view() : std::string_view(name);
  if (loose != 0 && !StartsWithSoundMarker(data)) {
    reporter.Report(NoSoundMarkerWords());
    return 2;
  }
  const std::string file_name = name.empty() ? std::string() : OutputName(name);
  const SoundTarget target{Output(),
                           file_name,
                           file_name,
                           std::nullopt,
                           pcm != 0 ? SoundFormat::kPcm : SoundFormat::kAdpcm,
                           ExistingFile::kReplace};
  const SoundWrite write = WriteSoundEntry(data, target, reporter, entry);
  if (write.outcome != SoundWriteOutcome::kWritten) return 2;
  return write.Damaged() ? 1 : 0;
}

ZV_EXPORT(zv_file) const std::uint8_t* zv_file() { return zarvok::Output().file().data(); }

ZV_EXPORT(zv_file_length) std::uint32_t zv_file_length() {
  return static_cast<std::uint32_t>(zarvok::Output().file().size());
}

// The name of the file the tool writes for the entry named in the scratch
// area (its path, last character made 'v'), in Text().
ZV_EXPORT(zv_output_name) std::uint32_t zv_output_name(std::uint32_t name_length) {
  const std::string_view name(Scratch().data(), name_length);
  Text() = name.empty() ? std::string() : zarvok::OutputName(name);
  return static_cast<std::uint32_t>(Text().size());
}

ZV_EXPORT(zv_file_crc32) std::uint32_t zv_file_crc32() {
  const ByteSpan file = zarvok::Output().file();
  const zarvok::AudioCrc& audio = zarvok::CheckedAudio();
  // The header is rebuilt and the audio bytes copied as they stand, unless
  // the sound was decoded or cut: then the file is read whole.
  const bool ends_in_audio = audio.known && file.size() >= audio.length &&
                             std::memcmp(file.data() + (file.size() - audio.length),
                                         Buffer().data() + audio.begin, audio.length) == 0;
  if (!ends_in_audio) return zarvok::Crc32(file);
  const std::size_t header = file.size() - audio.length;
  return zarvok::Crc32Combine(zarvok::Crc32(file.first(header)), audio.crc, audio.length);
}

// The tool's line for an archive named in the scratch area: 0, it is no ZIP
// archive; 1, it lacks a usable directory and is too large to walk here;
// 2, its reading failed, for the reason that follows its name there.
ZV_EXPORT(zv_archive_words)
std::uint32_t zv_archive_words(std::uint32_t name_length, int kind, double size,
                               std::uint32_t reason_length) {
  const std::string name(Scratch().data(), name_length);
  const std::string reason(Scratch().data() + name_length, reason_length);
  Text().clear();
  zarvok::TextSink sink;
  const zarvok::Reporter reporter(sink, name);
  if (kind == 0) {
    reporter.Report(zarvok::NotZipArchiveWords());
  } else if (kind == 2) {
    reporter.Report(zarvok::PageFailureWords(reason));
  } else {
    reporter.Report(zarvok::TooLargeToWalkWords(Whole(size)));
  }
  return static_cast<std::uint32_t>(Text().size());
}

// The pattern and the name lie one after the other in the scratch area.
ZV_EXPORT(zv_matches) int zv_matches(std::uint32_t pattern_length, std::uint32_t name_length) {
  const std::string_view pattern(Scratch().data(), pattern_length);
  const std::string_view name(Scratch().data() + pattern_length, name_length);
  return zarvok::MatchesPattern(pattern, name) ? 1 : 0;
}
