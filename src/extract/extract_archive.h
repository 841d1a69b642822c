// Extracting every sound entry of one archive as a WAVE file.
#pragma once

#include <string>

#include "run/extraction_setup.h"
#include "words/extraction_counts.h"

namespace zarvok {

enum class ArchiveOutcome {
  kExtracted,      // the walk ran, whatever it found
  kCannotOpen,     // reported and skipped
  kNotZipArchive,  // reported; the caller ends the run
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
