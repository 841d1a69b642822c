#include "extract/convert_files.h"

#include <map>
#include <memory>
#include <optional>

#include "extract/sound_writer.h"
#include "names/entry_name.h"
#include "names/output_key.h"
#include "run/extraction_setup.h"
#include "util/path.h"
#include "wave/sound_entry_header.h"
#include "words/fault_words.h"
#include "words/printable.h"
#include "words/reporter.h"

namespace zarvok {
namespace {

// The directories that outputs go to, opened once each: the files of a
// folder's tree mostly follow one another in the same one.
class OutputDirectories {
 public:
  explicit OutputDirectories(DiskInterface& disk) : disk_(disk) {}

  // The directory `relative` below `root`, made where missing; nullptr with
  // `status` and `failed_level` set when it cannot be had.
  OutputDirectory* Open(const std::string& root, std::string_view relative, Status* status,
                        std::string* failed_level) {
    if (!directory_ || root != root_ || relative != relative_) {
      root_ = root;
      relative_ = relative;
      opened_ = Status();
      failed_level_.clear();
      directory_ = disk_.OpenDirectory(root_, relative_, &opened_, &failed_level_);
    }
    *status = opened_;
    *failed_level = failed_level_;
    return directory_.get();
  }

 private:
  DiskInterface& disk_;
  std::string root_;
  std::string relative_;
  Status opened_;
  std::string failed_level_;
  std::unique_ptr<OutputDirectory> directory_;
};

// Where one input's converted file goes.
struct Destination {
  std::string root;         // the directory the relative path starts from
  std::string relative;     // '/' between its folders; the file name last
  std::string shown;        // the path that lines show
  std::string key;          // how the file system tells it from others
  std::string_view advice;  // added when the file there is one being read
};

Destination DestinationOf(const ConvertInput& input, std::string_view name,
                          const ConvertSetup& setup) {
  Destination destination;
  if (setup.in_place) {
    const std::string_view file_name = FileNamePart(input.path);
    destination.root = input.path.substr(0, input.path.size() - file_name.size());
    destination.relative = file_name;
    destination.shown = input.path;
  } else {
    destination.root = setup.output_root;
    destination.relative = OutputName(name);
    destination.shown = JoinPath(setup.output_root, destination.relative);
  }
  destination.key = OutputKey(destination.shown);
  return destination;
}

}  // namespace

ConvertCounts ConvertFiles(const std::vector<ConvertInput>& inputs, const ConvertSetup& setup) {
  DiskInterface& disk = *setup.disk;
  Console& console = *setup.console;
  ConvertCounts counts;
  if (!setup.in_place) {
    for (const ConvertInput& input : inputs) disk.Protect(input.path);
  }
  OutputDirectories directories(disk);
  const std::string advice = ConvertOverInputWords();
  // Output paths, keyed as the file system tells names apart (case folded
  // on Windows) -> the input written there.
  std::map<std::string, std::string> outputs;
  for (const ConvertInput& input : inputs) {
    const std::string& path = input.path;
    const bool standard_input = path == kStandardInputPath && setup.load_standard_input != nullptr;
    const Reporter reporter(console, ShownArchivePath(path));
    Status status;
    // One input at a time: each is released once it is converted. A stream
    // without the marker is read no further than its first bytes.
    const ByteSpan marker(&kSoundMarker, 1);
    std::unique_ptr<FileImage> input_image =
        standard_input ? setup.load_standard_input(marker, &status)
                       : disk.LoadFileBeginningWith(path, marker, &status);
    if (!input_image) {
      ++counts.failed;
      reporter.Report(CannotReadWords(ReasonWords(status)));
      continue;
    }
    // Standard output needs no name; standard input gives none.
    const std::string_view name = !standard_input   ? std::string_view(input.below)
                                  : setup.to_stdout ? kStandardInputPath
                                                    : std::string_view();
    if (!StartsWithSoundMarker(input_image->Bytes())) {
      ++counts.failed;
      reporter.Report(NoSoundMarkerWords());
      continue;
    }
    if (name.empty()) {
      ++counts.failed;
      reporter.Report(NoFileNameWords(standard_input));
      continue;
    }
    Destination destination = DestinationOf(input, name, setup);
    if (!setup.in_place) destination.advice = advice;
    Status opened;
    std::string failed_level;
    OutputDirectory* directory = directories.Open(
        destination.root, EntryDirectory(destination.relative), &opened, &failed_level);
    if (directory == nullptr) {
      ++counts.failed;
      reporter.Report(WriteFailureWords(failed_level, opened));
      continue;
    }
    // Two inputs of one run never share an output: the first one keeps it.
    const auto [first, fresh] = outputs.emplace(destination.key, path);
    if (!fresh && !setup.to_stdout) {
      ++counts.failed;
      reporter.Report(SharedOutputWords(destination.shown, first->second));
      continue;
    }
    const std::optional<std::int64_t> time =
        standard_input ? std::nullopt : disk.ModificationTime(path);
    // In place the input is read from memory, so that nothing holds it open
    // when its converted file takes its name.
    if (setup.in_place) {
      const ByteSpan bytes = input_image->Bytes();
      input_image =
          std::make_unique<MemoryFileImage>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    const std::string_view file_name = FileNamePart(destination.relative);
    const SoundTarget target{*directory,
                             file_name,
                             destination.shown,
                             time,
                             setup.pcm ? SoundFormat::kPcm : SoundFormat::kAdpcm,
                             setup.existing,
                             destination.advice};
    const SoundWrite write = WriteSoundEntry(input_image->Bytes(), target, reporter, {});
    if (write.outcome == SoundWriteOutcome::kWritten && setup.verbose) {
      console.Listing(Printable(setup.in_place ? destination.shown : destination.relative));
    }
    if (write.outcome == SoundWriteOutcome::kKept) {
      ++counts.kept;
    } else if (write.outcome == SoundWriteOutcome::kWritten && !write.Damaged()) {
      ++counts.converted;
    } else {
      ++counts.failed;
    }
  }
  return counts;
}

}  // namespace zarvok
