#include "archive/extract_archive.h"

#include <string_view>
#include <vector>

#include "archive/entry_name.h"
#include "archive/local_entry_walk.h"
#include "archive/output_path.h"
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
  std::size_t slot = message.find("%s");
  std::string text(message.substr(0, slot));
  text += path;
  text += message.substr(slot + 2);
  return text;
}

// Walks one loaded archive and writes its sound entries.
class ArchiveExtraction {
 public:
  ArchiveExtraction(std::string_view archive_path, const ExtractionSetup& setup)
      : archive_path_(archive_path), setup_(setup) {}

  ExtractionCounts Run(ByteSpan archive) {
    LocalEntryWalk walk(archive);
    LocalEntry entry;
    while (walk.Next(&entry)) Visit(entry);
    ReportWalkEnd(walk);
    if (counts_.not_stored > 0) {
      Warn({}, std::to_string(counts_.not_stored) +
                   " compressed or encrypted entries passed over; only stored "
                   "entries are extracted");
    }
    return counts_;
  }

 private:
  void Visit(const LocalEntry& entry) {
    if (entry.method != kMethodStored || entry.IsEncrypted()) {
      ++counts_.not_stored;
      return;
    }
    if (!entry.IsSoundEntry()) return;
    NameVerdict verdict = CheckEntryName(entry.name, PlatformNameRules());
    if (verdict != NameVerdict::kSafe) {
      ++counts_.unsafe_names;
      return;
    }
    std::string_view directory = EntryDirectory(entry.name);
    if (directory != last_directory_) {
      last_directory_ = directory;
      BuildEntryDirectories(directory);
    }
    std::string path = JoinPath(setup_.output_root, OutputName(entry.name));
    WaveWriteResult result = WriteWaveFile(entry.data, path, *setup_.disk);
    ReportWrite(entry, path, result);
  }

  // Creates the directory chain one level at a time; stops at the first level
  // that cannot be made, as the files below it cannot be either.
  void BuildEntryDirectories(std::string_view directory) {
    std::string relative;
    for (std::string_view piece : DirectoryPieces(directory)) {
      if (!relative.empty()) relative += '/';
      relative += piece;
      if (!setup_.disk->MakeDirectory(JoinPath(setup_.output_root, relative)).ok) {
        return;
      }
    }
  }

  void ReportWrite(const LocalEntry& entry, const std::string& path,
                   const WaveWriteResult& result) {
    const SoundFile& file = result.file;
    if (file.fault == SoundFileFault::kShorterThanHeader) {
      ++counts_.damaged;
      Warn(entry.name, "sound entry of " + std::to_string(entry.data.size()) +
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
    if (file.fault == SoundFileFault::kAudioCutShort) {
      ++counts_.damaged;
      Warn(entry.name, "audio cut short: " + std::to_string(file.audio.size()) +
                           " of " + std::to_string(file.announced_audio_length) +
                           " bytes present; wrote those");
    }
  }

  void ReportWalkEnd(const LocalEntryWalk& walk) {
    switch (walk.end()) {
      case WalkEnd::kNoMoreEntries:
        return;
      case WalkEnd::kTruncated:
        ++counts_.damaged;
        Warn(walk.end_name(), "entry at offset " + std::to_string(walk.position()) +
                                  " reaches past the end of the archive; "
                                  "extraction stops there");
        return;
      case WalkEnd::kDataDescriptor:
        ++counts_.damaged;
        Warn(walk.end_name(), "sizes kept in a data descriptor are not "
                              "supported; extraction stops there");
        return;
    }
  }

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
  ExtractionCounts counts_;
};

}  // namespace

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
  if (!HasZipSignature(image->Bytes())) {
    console.Message(WithPath(kNotZipMessage, path), kNotZipCaption,
                    MessageStyle::kWarning);
    result.outcome = ArchiveOutcome::kNotZipArchive;
    return result;
  }
  console.Progress(kAnalyzingText);
  console.Progress(kExtractingText);
  console.Progress(kNotificationText);
  result.counts = ArchiveExtraction(path, setup).Run(image->Bytes());
  image.reset();
  console.Progress(kDoneText);
  return result;
}

}  // namespace zarvok
