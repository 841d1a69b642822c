// Visiting every entry of one loaded archive: writing (or listing) its sound
// entries and naming what is passed over.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "archive/archive_entry.h"
#include "archive/central_directory.h"
#include "archive/extract_archive.h"
#include "platform/disk_interface.h"

namespace zarvok {

class ArchiveExtraction {
 public:
  ArchiveExtraction(std::string_view archive_path, const ExtractionSetup& setup)
      : archive_path_(archive_path), setup_(setup) {}

  ExtractionCounts Run(FileImage& image);

 private:
  void ShowStatus(std::size_t done, std::size_t total, std::string_view name);
  void Visit(const ArchiveEntry& entry);
  std::optional<ByteSpan> EntryData(const ArchiveEntry& entry);
  void ListSound(const ArchiveEntry& entry, ByteSpan data);
  void WriteSound(const ArchiveEntry& entry, ByteSpan data);
  void BuildEntryDirectories(std::string_view directory);
  void ReportDirectory(DirectoryState state);
  void ReportProblem(const ArchiveEntry& entry);
  // Counts an entry passed over and says why: a warning when writing, a line
  // of the listing when listing.
  void PassOver(std::string_view name, std::uint64_t* counter, const std::string& reason);
  void Warn(std::string_view entry_name, const std::string& what);

  bool listing() const { return setup_.mode == ExtractionMode::kList; }

  std::string_view archive_path_;
  const ExtractionSetup& setup_;
  std::string_view last_directory_;
  std::vector<std::uint8_t> inflated_;
  ExtractionCounts counts_;
};

}  // namespace zarvok
