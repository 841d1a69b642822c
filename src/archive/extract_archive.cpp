/*
 * Loads one archive, checks its signature, then takes its entries in turn: an entry's bytes are
 * obtained, tested for the sound marker, checked by name and checksum, and written below the
 * output root. Visit drives these steps and returns at the first that rules an entry out, so one
 * damaged entry does not stop the rest. Outcomes gather in counts_, which Run returns once the
 * source has no more entries. The steps pass views into the loaded image, so the image must stay
 * loaded until Run returns.
 */
#include "archive/extract_archive.h"

#include <optional>
#include <string_view>
#include <vector>

#include "archive/entry_source.h"
#include "archive/entry_name.h"
#include "archive/local_entry_walk.h"
#include "archive/output_path.h"
#include "archive/zip_codec.h"
#include "archive/zip_format.h"
#include "wave/sound_entry_header.h"
#include "wave/write_wave_file.h"

namespace zarvok {
namespace {

constexpr std::string_view kAnalyzingText = "\nPlease wait... analyzing file...";
constexpr std::string_view kExtractingText =
    "\nExtraction in proccess. It usually takes ~3 mins for one .iwd.";
constexpr std::string_view kNotificationText =
    "\nYou will get a notification message in this window when the current "
    ".iwd gets extracted.";
constexpr std::string_view kDoneText = "\n\nDone!";

constexpr std::string_view kCannotOpenMessage =
    "The file %s is broken or used by another application.\n"
    "This file will be skipped.";
constexpr std::string_view kCannotOpenCaption = "Zarvok: error";
constexpr std::string_view kNotZipMessage =
    "The file %s doesn't seem to be a legit COD:BO .iwd file.";
constexpr std::string_view kNotZipCaption = "Zarvok";

// The message with the path put in place of its one "%s".
std::string WithPath(std::string_view message, std::string_view path) {
  // The message must contain "%s", as both callers' texts do. The path is inserted as plain text,
  // so a '%' inside it has no effect.
  std::size_t slot = message.find("%s");
  std::string text(message.substr(0, slot));
  text += path;
  text += message.substr(slot + 2);
  return text;
}

// Deflate cannot shrink data by more than about 1032 to 1; a larger claim is
// damage, and believing it would allocate without bound.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Gives very small entries room beyond the ratio: 2 compressed bytes may claim up to 2 * 1032 +
// 1024 = 3088.
constexpr std::uint64_t kDeflateSlack = 1024;

std::string Hex32(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  // Fills from the last digit backwards, four bits at a time, so leading zeros remain: 0x1A
  // becomes "0000001a".
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xFU];
  return text;
}

// Visits every entry of one loaded archive and writes its sound entries.
class ArchiveExtraction {
 public:
  // Keeps a view of the path and a reference to the setup, so both must outlive this object.
  ArchiveExtraction(std::string_view archive_path, const ExtractionSetup& setup)
      : archive_path_(archive_path), setup_(setup) {}

  ExtractionCounts Run(FileImage& image) {
    const ByteSpan archive = image.Bytes();
    EntrySource source(archive);
    ReportDirectory(source.directory());
    ArchiveEntry entry;
    while (source.Next(&entry)) {
      Visit(entry);
      // Entries come in archive order: what lies before this one's end is done.
      if (!entry.stored.empty()) {
        // The stored bytes are a view into the archive, so the pointer difference is the offset
        // just past them: data at offset 100 with 50 bytes gives 150. An entry with no stored
        // bytes is skipped, as it has no end to measure.
        image.Release(static_cast<std::size_t>(entry.stored.data() + entry.stored.size() -
                                               archive.data()));
      }
    }
    return counts_;
  }

 private:
  void Visit(const ArchiveEntry& entry) {
    if (entry.problem != EntryProblem::kNone) {
      ReportProblem(entry);
      return;
    }
    // The marker lies in the uncompressed bytes, so even a deflated entry that is no sound must be
    // inflated first; failures there are counted before it is known whether the entry was a sound.
    // An entry without the marker is left out with no count or warning.
    std::optional<ByteSpan> data = EntryData(entry);
    if (!data || !StartsWithSoundMarker(*data)) return;
    NameVerdict verdict = CheckEntryName(entry.name, PlatformNameRules());
    if (verdict != NameVerdict::kSafe) {
      // Refused names are only counted here, with no warning; this comes before any path is built
      // from the name.
      ++counts_.unsafe_names;
      return;
    }
    const std::uint32_t crc = Crc32(*data);
    if (crc != entry.crc32) {
      // A mismatch does not stop the entry, so it can be counted here and again in sound_files.
      ++counts_.crc_mismatches;
      Warn(entry.name, "CRC-32 mismatch (recorded " + Hex32(entry.crc32) + ", computed " +
                           Hex32(crc) + "); written anyway");
    }
    std::string_view directory = EntryDirectory(entry.name);
    // Neighbouring entries often share a directory, so the chain is built only when it changes.
    // The initial empty value means that entries at the top level build nothing. The directory is
    // remembered even if making it fails, so the next entry in it does not try again.
    if (directory != last_directory_) {
      last_directory_ = directory;
      BuildEntryDirectories(directory);
    }
    std::string path = JoinPath(setup_.output_root, OutputName(entry.name));
    WaveWriteResult result = WriteWaveFile(*data, path, *setup_.disk);
    ReportWrite(entry, *data, path, result);
  }

  // The entry's uncompressed bytes, or nullopt (reported) when they cannot be had.
  std::optional<ByteSpan> EntryData(const ArchiveEntry& entry) {
    if (entry.method == zip::kMethodStored) return entry.stored;
    if (entry.method != zip::kMethodDeflate) {
      ++counts_.unsupported;
      Warn(entry.name, "compression method " + std::to_string(entry.method) +
                           " is not supported; passed over");
      return std::nullopt;
    }
    // Checked before the buffer is sized from the claim. With 100 compressed bytes the limit is
    // 100 * 1032 + 1024 = 104224, so a claim of 104225 is refused.
    if (entry.uncompressed_size > entry.stored.size() * kMaxDeflateRatio + kDeflateSlack) {
      ++counts_.damaged;
      Warn(entry.name, "claims " + std::to_string(entry.uncompressed_size) + " bytes from " +
                           std::to_string(entry.stored.size()) +
                           " compressed ones, more than deflate can give; passed over");
      return std::nullopt;
    }
    // One buffer serves every deflated entry, so the view returned below holds only until the next
    // one is inflated.
    inflated_.resize(entry.uncompressed_size);
    if (!Inflate(entry.stored, inflated_)) {
      ++counts_.damaged;
      Warn(entry.name, "compressed data are damaged; passed over");
      return std::nullopt;
    }
    return ByteSpan(inflated_);
  }

  // Creates the directory chain one level at a time; stops at the first level
  // that cannot be made, as the files below it cannot be either.
  void BuildEntryDirectories(std::string_view directory) {
    std::string relative;
    // For 'a/b/c' this makes 'a', then 'a/b', then 'a/b/c' below the output root; an empty
    // directory gives no pieces. A failure is not reported here, as the write that follows brings
    // its own status.
    for (std::string_view piece : DirectoryPieces(directory)) {
      if (!relative.empty()) relative += '/';
      relative += piece;
      if (!setup_.disk->MakeDirectory(JoinPath(setup_.output_root, relative)).ok) {
        return;
      }
    }
  }

  // Sorts the result into counters. A missing header is tested before the written flag, so that it
  // counts as damage and not as a write failure.
  void ReportWrite(const ArchiveEntry& entry, ByteSpan data, const std::string& path,
                   const WaveWriteResult& result) {
    const SoundFile& file = result.file;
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
    // Sums the pieces of the file, not the size of the entry they came from.
    for (ByteSpan piece : file.Pieces()) counts_.bytes_written += piece.size();
    // Cut audio is still a written file, so such an entry adds to both sound_files and damaged.
    if (file.fault == SoundFileFault::kAudioCutShort) {
      ++counts_.damaged;
      Warn(entry.name, "audio cut short: " + std::to_string(file.audio.size()) + " of " +
                           std::to_string(file.announced_audio_length) +
                           " bytes present; wrote those");
    }
  }

  // Called before the first entry. An empty entry name makes Warn leave that part out, since the
  // trouble concerns the archive as a whole.
  void ReportDirectory(DirectoryState state) {
    constexpr std::string_view kFallback = "; reading the local headers from the start";
    switch (state) {
      case DirectoryState::kFound:
        return;
      case DirectoryState::kMissing:
        Warn({}, std::string("no central directory") + std::string(kFallback));
        return;
      case DirectoryState::kDamaged:
        Warn({}, std::string("central directory damaged") + std::string(kFallback));
        return;
      case DirectoryState::kZip64:
        Warn({}, std::string("ZIP64 archives are not supported") + std::string(kFallback));
        return;
    }
  }

  void ReportProblem(const ArchiveEntry& entry) {
    std::string_view what;
    // Unsupported kinds count and warn within their case and return; the damage kinds only choose
    // a text and break to the shared count and warning below, which adds the offset of the local
    // header.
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
        ++counts_.unsupported;
        Warn(entry.name, "ZIP64 entries are not supported; passed over");
        return;
      case EntryProblem::kEncrypted:
        ++counts_.unsupported;
        Warn(entry.name, "encrypted entries are not supported; passed over");
        return;
    }
    ++counts_.damaged;
    Warn(entry.name, "at offset " + std::to_string(entry.local_offset) + ": " +
                         std::string(what) + "; passed over");
  }

  // Builds lines such as 'zarvok: pack.iwd: a/b.wav: reason'.
  void Warn(std::string_view entry_name, const std::string& what) {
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

  std::string_view archive_path_;
  const ExtractionSetup& setup_;
  std::string_view last_directory_;
  std::vector<std::uint8_t> inflated_;
  ExtractionCounts counts_;
};

}  // namespace

// The setup must carry a disk and a console, as both are used without a test. The outcome keeps
// its default, kExtracted, even when no sound entry is found.
ArchiveResult ExtractArchive(const std::string& path,
                             const ExtractionSetup& setup) {
  ArchiveResult result;
  Console& console = *setup.console;
  DiskStatus status;
  std::unique_ptr<FileImage> image = setup.disk->LoadFile(path, &status);
  if (!image) {
    console.Message(WithPath(kCannotOpenMessage, path), kCannotOpenCaption,
                    MessageStyle::kWarning);
    result.outcome = ArchiveOutcome::kCannotOpen;
    return result;
  }
  // Tested before the progress texts, so a refused file shows its message alone.
  if (!HasZipSignature(image->Bytes())) {
    console.Message(WithPath(kNotZipMessage, path), kNotZipCaption,
                    MessageStyle::kWarning);
    result.outcome = ArchiveOutcome::kNotZipArchive;
    return result;
  }
  console.Progress(kAnalyzingText);
  console.Progress(kExtractingText);
  console.Progress(kNotificationText);
  result.counts = ArchiveExtraction(path, setup).Run(*image);
  // The counts are plain numbers with no view into the image, so it can be let go before the
  // closing text.
  image.reset();
  console.Progress(kDoneText);
  return result;
}

}  // namespace zarvok
