// A run's setup, made by the driver once and read by every part of the
// run: where the files go, what is done with each entry, how lines are shown.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "names/name_pattern.h"
#include "platform/console.h"
#include "platform/disk_interface.h"
#include "zip/entry_time.h"

namespace zarvok {

enum class ExtractionMode {
  kWrite,  // write the sound files, with the progress texts
  kList,   // one line per sound entry on standard output; nothing written
  kTest,   // every entry read and checked, problems reported; nothing written
};

struct ExtractionSetup {
  std::string output_root;  // every output path lies below it
  DiskInterface* disk = nullptr;
  Console* console = nullptr;
  ExtractionMode mode = ExtractionMode::kWrite;
  const EntryFilter* filter = nullptr;  // the -i and -x patterns; none takes every entry
  // Paths of the run that may be entry names given as archives (the unzip
  // habit): each entry name they equal or match as patterns is counted in
  // named_paths, by their place here.
  const std::vector<std::string>* entry_like_paths = nullptr;
  // Added to the line of an archive that cannot be opened or is no ZIP
  // archive: how to take the entry it names. Empty when it names none.
  std::string single_entry_hint{};
  bool show_progress = false;                      // the progress line, on a terminal
  bool quiet = false;                              // no progress texts on standard output
  bool pcm = false;                                // sound files as 16-bit PCM
  bool verbose = false;                            // -l: the entries that are not sounds too
  bool json = false;                               // -l and -t: JSON Lines on standard output
  ExistingFile existing = ExistingFile::kReplace;  // -k keeps files already there, -u older ones
  unsigned jobs = 1;                               // worker threads for the entries of an archive
  UtcOffsetFunction zone = NoUtcOffset;            // DOS times are read and times listed in it
  // Lets the process hold `wanted` files open where the system allows it,
  // and says how many it may hold; none for a disk of no such limit. Asked
  // before the workers start, which then open them at no cost to each other.
  std::size_t (*room_for_open_files)(std::size_t wanted) = nullptr;
  // The files are made one after another in archive order, as a stream of
  // them needs (-O); else a worker may take a directory's entries together.
  bool files_in_archive_order = false;
  // Reads the archive that the path "-" stands for; none takes "-" as a file.
  std::unique_ptr<FileImage> (*load_standard_input)(ByteSpan signature, Status* status) = nullptr;
};

// The archive path that stands for standard input, and how lines name it.
inline constexpr std::string_view kStandardInputPath = "-";
inline constexpr std::string_view kStandardInputName = "standard input";

// How the lines and messages name an archive path.
inline std::string_view ShownArchivePath(std::string_view path) {
  return path == kStandardInputPath ? kStandardInputName : path;
}

}  // namespace zarvok
