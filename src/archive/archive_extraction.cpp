/*
 * Walks one archive's entries and either writes each sound entry out as a wave file or prints a
 * line for it, keeping counts as it goes. Run pulls entries from an EntrySource and hands them to
 * Visit, which filters them, obtains their bytes through EntryData and passes sounds to ListSound
 * or WriteSound. One bad entry does not end the walk: it is counted, reported through PassOver or
 * Warn, and the next one follows. The counts, the inflate buffer and the last directory built are
 * members shared by these steps, so entries must be handled one at a time.
 */
#include "archive/archive_extraction.h"

#include <optional>
#include <string>

#include "archive/entry_listing.h"
#include "archive/entry_name.h"
#include "archive/entry_source.h"
#include "archive/name_pattern.h"
#include "archive/output_path.h"
#include "archive/zip_codec.h"
#include "archive/zip_format.h"
#include "wave/sound_entry_header.h"
#include "wave/write_wave_file.h"

namespace zarvok {
namespace {

// Deflate cannot shrink data by more than about 1032 to 1; a larger claim is
// damage, and believing it would allocate without bound.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Room for very small entries, where the ratio alone would be a tight bound: 2 stored bytes may
// claim up to 2 * 1032 + 1024 = 3088.
constexpr std::uint64_t kDeflateSlack = 1024;

// Fills eight digits from the last to the first, four bits a step, so leading zeros stay: 0x1A2B
// gives "00001a2b".
std::string Hex32(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xFU];
  return text;
}

}  // namespace

ExtractionCounts ArchiveExtraction::Run(FileImage& image) {
  const ByteSpan archive = image.Bytes();
  EntrySource source(archive);
  ReportDirectory(source.directory());
  ArchiveEntry entry;
  for (std::size_t done = 1; source.Next(&entry); ++done) {
    if (setup_.show_progress) ShowStatus(done, source.listed_count(), entry.name);
    Visit(entry);
    // Entries come in archive order: what lies before this one's end is done.
    if (!entry.stored.empty()) {
      // The argument is the offset just past this entry's data: data at offset 100 of 50 bytes
      // gives 150. This must follow Visit, which still reads those bytes. An empty span is skipped
      // because its pointer need not lie in the archive.
      image.Release(
          static_cast<std::size_t>(entry.stored.data() + entry.stored.size() - archive.data()));
    }
  }
  if (setup_.show_progress) setup_.console->ClearStatus();
  if (listing()) {
    setup_.console->Listing(TotalLine(archive_path_, counts_.sound_files, counts_.bytes_written,
                                      counts_.listed_seconds));
  }
  return counts_;
}

// "[12/345] sound/x/name.wav"; without a central directory the total is unknown.
void ArchiveExtraction::ShowStatus(std::size_t done, std::size_t total, std::string_view name) {
  std::string line = "[";
  line += std::to_string(done);
  if (total > 0) {
    line += '/';
    line += std::to_string(total);
  }
  line += "] ";
  line += name;
  setup_.console->Status(line);
}

// The order of the checks decides what is counted. A name outside the patterns is dropped before
// its problems are looked at, and a name is judged only once the data prove to be a sound, so an
// unsafe name on anything else is not counted.
void ArchiveExtraction::Visit(const ArchiveEntry& entry) {
  if (!MatchesAnyPattern(setup_.includes, entry.name)) return;
  if (entry.problem != EntryProblem::kNone) {
    ReportProblem(entry);
    return;
  }
  // No value means that EntryData has already counted and reported the entry.
  std::optional<ByteSpan> data = EntryData(entry);
  if (!data || !StartsWithSoundMarker(*data)) return;
  NameVerdict verdict = CheckEntryName(entry.name, PlatformNameRules());
  if (verdict != NameVerdict::kSafe) {
    ++counts_.unsafe_names;
    // Writing passes these over without a word; a listing says why.
    if (listing()) {
      setup_.console->Listing(PassedOverLine(
          entry.name, "unsafe name (" + std::string(DescribeVerdict(verdict)) + ")"));
    }
    return;
  }
  if (listing()) {
    ListSound(entry, *data);
  } else {
    WriteSound(entry, *data);
  }
}

// The span returned points into the archive for a stored entry, but into inflated_ for a deflated
// one, so it holds only until the next deflated entry is read.
std::optional<ByteSpan> ArchiveExtraction::EntryData(const ArchiveEntry& entry) {
  if (entry.method == zip::kMethodStored) return entry.stored;
  if (entry.method != zip::kMethodDeflate) {
    PassOver(entry.name, &counts_.unsupported,
             "compression method " + std::to_string(entry.method) + " is not supported");
    return std::nullopt;
  }
  // Checked before the resize below, which trusts the claimed size. With 10 compressed bytes the
  // limit is 10 * 1032 + 1024 = 11344, so a claim of 11345 is passed over.
  if (entry.uncompressed_size > entry.stored.size() * kMaxDeflateRatio + kDeflateSlack) {
    PassOver(entry.name, &counts_.damaged,
             "claims " + std::to_string(entry.uncompressed_size) + " bytes from " +
                 std::to_string(entry.stored.size()) +
                 " compressed ones, more than deflate can give");
    return std::nullopt;
  }
  inflated_.resize(entry.uncompressed_size);
  if (!Inflate(entry.stored, inflated_)) {
    PassOver(entry.name, &counts_.damaged, "compressed data are damaged");
    return std::nullopt;
  }
  return ByteSpan(inflated_);
}

// Works from the header and the audio's length alone: no CRC-32 is taken here, and bytes_written
// grows by the audio without its header.
void ArchiveExtraction::ListSound(const ArchiveEntry& entry, ByteSpan data) {
  std::optional<SoundEntryHeader> fields = ReadSoundEntryHeader(data);
  if (!fields) {
    PassOver(entry.name, &counts_.damaged,
             "sound entry of " + std::to_string(data.size()) + " bytes is shorter than its header");
    return;
  }
  const SoundFile file = ComposeSoundFile(data);
  ++counts_.sound_files;
  counts_.bytes_written += file.audio.size();
  const double seconds = AudioSeconds(fields->channel_count, file.audio.size());
  // A zero, negative or NaN length fails this test and so cannot spoil the total.
  if (seconds > 0) counts_.listed_seconds += seconds;
  setup_.console->Listing(SoundLine(OutputName(entry.name), fields->channel_count,
                                    fields->sample_rate, file.audio.size()));
}

// A CRC-32 mismatch does not stop the write, so one entry can count both as a mismatch and as a
// sound file.
void ArchiveExtraction::WriteSound(const ArchiveEntry& entry, ByteSpan data) {
  const std::uint32_t crc = Crc32(data);
  if (crc != entry.crc32) {
    ++counts_.crc_mismatches;
    Warn(entry.name, "CRC-32 mismatch (recorded " + Hex32(entry.crc32) + ", computed " +
                         Hex32(crc) + "); written anyway");
  }
  std::string_view directory = EntryDirectory(entry.name);
  // A run of entries in one directory builds it once; coming back to it after another builds it
  // again.
  if (directory != last_directory_) {
    last_directory_ = directory;
    BuildEntryDirectories(directory);
  }
  std::string path = JoinPath(setup_.output_root, OutputName(entry.name));
  WaveWriteResult result = WriteWaveFile(data, path, *setup_.disk);
  const SoundFile& file = result.file;
  // Tested before the written flag, so that an entry too short for its header counts as damaged
  // and not as a write failure.
  if (file.fault == SoundFileFault::kShorterThanHeader) {
    ++counts_.damaged;
    Warn(entry.name, "sound entry of " + std::to_string(data.size()) +
                         " bytes is shorter than its header; nothing written");
    return;
  }
  if (!result.written) {
    ++counts_.write_failures;
    Warn(entry.name, "cannot write " + path + ": " + result.status.error);
    return;
  }
  ++counts_.sound_files;
  for (ByteSpan piece : file.Pieces()) counts_.bytes_written += piece.size();
  // Cut audio is still written, so such an entry counts under both sound_files and damaged.
  if (file.fault == SoundFileFault::kAudioCutShort) {
    ++counts_.damaged;
    Warn(entry.name, "audio cut short: " + std::to_string(file.audio.size()) + " of " +
                         std::to_string(file.announced_audio_length) +
                         " bytes present; wrote those");
  }
}

// Creates the directory chain one level at a time; stops at the first level
// that cannot be made, as the files below it cannot be either.
void ArchiveExtraction::BuildEntryDirectories(std::string_view directory) {
  // Grows by one level a turn: pieces "sound" and "x" make "sound", then "sound/x", parents first.
  std::string relative;
  for (std::string_view piece : DirectoryPieces(directory)) {
    if (!relative.empty()) relative += '/';
    relative += piece;
    // Nothing is reported here; the trouble shows when the entry's own file cannot be written.
    if (!setup_.disk->MakeDirectory(JoinPath(setup_.output_root, relative)).ok) return;
  }
}

void ArchiveExtraction::ReportDirectory(DirectoryState state) {
  constexpr std::string_view kFallback = "; reading the local headers from the start";
  std::string_view why;
  switch (state) {
    case DirectoryState::kFound:
      return;
    case DirectoryState::kMissing:
      why = "no central directory";
      break;
    case DirectoryState::kDamaged:
      why = "central directory damaged";
      break;
    case DirectoryState::kZip64:
      why = "ZIP64 archives are not supported";
      break;
  }
  // The empty name makes Warn leave out the entry part, since this concerns the whole archive.
  Warn({}, std::string(why) + std::string(kFallback));
}

// Unsupported features return early under their own counter; the cases that break are damage and
// share the final message with the local header's offset.
void ArchiveExtraction::ReportProblem(const ArchiveEntry& entry) {
  std::string_view what;
  switch (entry.problem) {
    case EntryProblem::kNone:
      return;
    case EntryProblem::kTruncated:
      what = "entry reaches past the end of the archive";
      break;
    case EntryProblem::kBadLocalHeader:
      what = "the central directory points at no local header";
      break;
    case EntryProblem::kLocalHeaderMismatch:
      what = "local header disagrees with the central directory";
      break;
    case EntryProblem::kDescriptorNotFound:
      what = "sizes left to a data descriptor that cannot be found";
      break;
    case EntryProblem::kZip64:
      PassOver(entry.name, &counts_.unsupported, "ZIP64 entries are not supported");
      return;
    case EntryProblem::kEncrypted:
      PassOver(entry.name, &counts_.unsupported, "encrypted entries are not supported");
      return;
  }
  PassOver(entry.name, &counts_.damaged,
           "at offset " + std::to_string(entry.local_offset) + ": " + std::string(what));
}

// The caller picks the counter; a listing gets the reason as a line of its own, with "-" for an
// empty name, and a writing run gets a warning.
void ArchiveExtraction::PassOver(std::string_view name, std::uint64_t* counter,
                                 const std::string& reason) {
  ++*counter;
  if (listing()) {
    setup_.console->Listing(PassedOverLine(name.empty() ? "-" : name, reason));
  } else {
    Warn(name, reason + "; passed over");
  }
}

// Builds "zarvok: ARCHIVE: ENTRY: what", without the entry part when the name is empty.
void ArchiveExtraction::Warn(std::string_view entry_name, const std::string& what) {
  std::string line = "zarvok: ";
  line += archive_path_;
  line += ": ";
  if (!entry_name.empty()) {
    line += entry_name;
    line += ": ";
  }
  line += what;
  setup_.console->Warning(line);
}

}  // namespace zarvok
