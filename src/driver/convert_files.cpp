/*
 * Converts sound entry files in two rounds: the first loads every input, the second checks each
 * one's marker and name, writes its WAVE file under the output root and counts the result. A path
 * that fails is warned about and counted, and the others still go on.
 */
#include "driver/convert_files.h"

#include <memory>

#include "archive/entry_name.h"
#include "archive/output_path.h"
#include "platform/path_conventions.h"
#include "wave/sound_entry_header.h"
#include "wave/write_wave_file.h"

namespace zarvok {

// The result is a view into `path` and must not outlive it. It is empty when the path ends in a
// separator; on Windows "C:a" gives "a".
std::string_view FileNamePart(std::string_view path) {
  const std::size_t last = path.find_last_of(kPathSeparator == '/' ? "/" : "/\\:");
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

ConvertCounts ConvertFiles(const std::vector<std::string>& paths, const std::string& output_root,
                           DiskInterface& disk, Console& console) {
  ConvertCounts counts;
  auto fail = [&](const std::string& path, const std::string& what) {
    ++counts.failed;
    console.Warning("zarvok: " + path + ": " + what);
  };
  std::vector<std::unique_ptr<FileImage>> inputs;
  for (const std::string& path : paths) {
    DiskStatus status;
    inputs.push_back(disk.LoadFile(path, &status));
    // A null image stays in the list, so that inputs[i] always belongs to paths[i].
    if (!inputs.back()) fail(path, "cannot be read: " + status.error);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!inputs[i]) continue;
    const std::string& path = paths[i];
    const ByteSpan data = inputs[i]->Bytes();
    const std::string_view name = FileNamePart(path);
    if (!StartsWithSoundMarker(data)) {
      fail(path, "does not begin with the sound marker; left alone");
      continue;
    }
    if (name.empty()) {
      fail(path, "has no file name to write under");
      continue;
    }
    const std::string output = JoinPath(output_root, OutputName(name));
    WaveWriteResult result = WriteWaveFile(data, output, disk);
    // Asked before `written`, so that a short entry is reported by its size and not as a failed
    // write.
    if (result.file.fault == SoundFileFault::kShorterThanHeader) {
      fail(path, "sound entry of " + std::to_string(data.size()) +
                     " bytes is shorter than its header; nothing written");
    } else if (!result.written) {
      fail(path, "cannot write " + output + ": " + result.status.error);
    } else {
      ++counts.converted;
      // Audio that was cut short still counts as converted; it brings a warning but no failure.
      if (result.file.fault == SoundFileFault::kAudioCutShort) {
        console.Warning("zarvok: " + path +
                        ": audio cut short: " + std::to_string(result.file.audio.size()) + " of " +
                        std::to_string(result.file.announced_audio_length) +
                        " bytes present; wrote those");
      }
    }
  }
  return counts;
}

}  // namespace zarvok
