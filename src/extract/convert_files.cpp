#include "extract/convert_files.h"

#include <map>
#include <memory>

#include "extract/entry_name.h"
#include "extract/reporter.h"
#include "extract/sound_writer.h"
#include "util/path.h"
#include "wave/sound_entry_header.h"

namespace zarvok {

ConvertCounts ConvertFiles(const std::vector<std::string>& paths, const std::string& output_root,
                           DiskInterface& disk, Console& console) {
  ConvertCounts counts;
  std::vector<std::unique_ptr<FileImage>> inputs;
  for (const std::string& path : paths) {
    DiskStatus status;
    inputs.push_back(disk.LoadFile(path, &status));
    if (!inputs.back()) {
      ++counts.failed;
      Reporter(console, path).Report("cannot be read: " + status.error);
    }
  }
  std::map<std::string, std::string> outputs;  // output path -> the input written there
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!inputs[i]) continue;
    const std::string& path = paths[i];
    const Reporter reporter(console, path);
    const ByteSpan data = inputs[i]->Bytes();
    const std::string_view name = FileNamePart(path);
    if (!StartsWithSoundMarker(data)) {
      ++counts.failed;
      reporter.Report("does not begin with the sound marker; left alone");
      continue;
    }
    if (name.empty()) {
      ++counts.failed;
      reporter.Report("has no file name to write under");
      continue;
    }
    const std::string output = JoinPath(output_root, OutputName(name));
    // Two inputs of one run never share an output: the first one keeps it.
    const auto [first, fresh] = outputs.emplace(output, path);
    if (!fresh) {
      ++counts.failed;
      reporter.Report("would be written as " + output + ", as " + first->second +
                      " is; not written");
      continue;
    }
    if (WriteSoundEntry(data, output, std::nullopt, disk, reporter, {}).outcome ==
        SoundWriteOutcome::kWritten) {
      ++counts.converted;
    } else {
      ++counts.failed;
    }
  }
  return counts;
}

}  // namespace zarvok
