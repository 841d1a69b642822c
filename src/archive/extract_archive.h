// Extracting every sound entry of one archive as a WAVE file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/disk_interface.h"

namespace zarvok {

enum class ExtractionMode {
  kWrite,  // write the sound files, with the progress texts
  kList,   // one line per sound entry on standard output; nothing written
};

struct ExtractionSetup {
  std::string output_root;  // every output path lies below it
  DiskInterface* disk = nullptr;
  Console* console = nullptr;
  ExtractionMode mode = ExtractionMode::kWrite;
  std::vector<std::string> includes{};  // name patterns; empty takes every entry
  bool show_progress = false;           // a status line per entry while writing
};

enum class ArchiveOutcome {
  kExtracted,      // the walk ran, whatever it found
  kCannotOpen,     // reported and skipped
  kNotZipArchive,  // reported; the caller ends the run
};

struct ExtractionCounts {
  std::uint64_t sound_files = 0;    // written, or listed
  std::uint64_t bytes_written = 0;  // with the list: the audio bytes listed
  double listed_seconds = 0;
  std::uint64_t unsafe_names = 0;
  std::uint64_t unsupported = 0;  // other methods, encryption, ZIP64
  std::uint64_t damaged = 0;
  std::uint64_t crc_mismatches = 0;
  std::uint64_t write_failures = 0;
};

struct ArchiveResult {
  ArchiveOutcome outcome = ArchiveOutcome::kExtracted;
  ExtractionCounts counts;
};

// Opens the archive at `path` (as given, relative to the current directory),
// writes its progress texts and extracts its sound entries below the output
// root. Problems with the archive file itself are shown as messages.
ArchiveResult ExtractArchive(const std::string& path, const ExtractionSetup& setup);

}  // namespace zarvok
