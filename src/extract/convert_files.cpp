#include "extract/convert_files.h"

#include <map>
#include <memory>

#include "extract/entry_name.h"
#include "extract/extract_archive.h"
#include "extract/fault_words.h"
#include "extract/output_key.h"
#include "extract/printable.h"
#include "extract/reporter.h"
#include "extract/sound_writer.h"
#include "util/path.h"
#include "wave/sound_entry_header.h"

namespace zarvok {

ConvertCounts ConvertFiles(const std::vector<std::string>& paths, const ConvertSetup& setup) {
  DiskInterface& disk = *setup.disk;
  Console& console = *setup.console;
  const std::string& output_root = setup.output_root;
  ConvertCounts counts;
  for (const std::string& path : paths) disk.Protect(path);
  DiskStatus opened;
  std::string failed_level;
  std::unique_ptr<OutputDirectory> directory =
      disk.OpenDirectory(output_root, {}, &opened, &failed_level);
  // Output names, keyed as the file system tells names apart (case folded
  // on Windows) -> the input written there.
  std::map<std::string, std::string> outputs;
  for (const std::string& path : paths) {
    const bool standard_input = path == kStandardInputPath && setup.load_standard_input != nullptr;
    const Reporter reporter(console, ShownArchivePath(path));
    DiskStatus status;
    // One input at a time: each is released once it is converted. A stream
    // without the marker is read no further than its first bytes.
    const ByteSpan marker(&kSoundMarker, 1);
    const std::unique_ptr<FileImage> input =
        standard_input ? setup.load_standard_input(marker, &status)
                       : disk.LoadFileBeginningWith(path, marker, &status);
    if (!input) {
      ++counts.failed;
      reporter.Report(CannotReadWords(status.error));
      continue;
    }
    const ByteSpan data = input->Bytes();
    // Standard output needs no name; standard input gives none.
    const std::string_view name = !standard_input   ? FileNamePart(path)
                                  : setup.to_stdout ? kStandardInputPath
                                                    : std::string_view();
    if (!StartsWithSoundMarker(data)) {
      ++counts.failed;
      reporter.Report(NoSoundMarkerWords());
      continue;
    }
    if (name.empty()) {
      ++counts.failed;
      reporter.Report(NoFileNameWords(standard_input));
      continue;
    }
    const std::string file_name = OutputName(name);
    const std::string output = JoinPath(output_root, file_name);
    if (!directory) {
      ++counts.failed;
      reporter.Report(WriteFailureWords(failed_level, opened));
      continue;
    }
    // Two inputs of one run never share an output: the first one keeps it.
    const auto [first, fresh] = outputs.emplace(OutputKey(file_name), path);
    if (!fresh && !setup.to_stdout) {
      ++counts.failed;
      reporter.Report(SharedOutputWords(output, first->second));
      continue;
    }
    const SoundTarget target{*directory,
                             file_name,
                             output,
                             std::nullopt,
                             setup.pcm ? SoundFormat::kPcm : SoundFormat::kAdpcm,
                             setup.existing};
    const SoundWrite write = WriteSoundEntry(data, target, reporter, {});
    if (write.outcome == SoundWriteOutcome::kWritten && setup.verbose) {
      console.Listing(Printable(file_name));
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
