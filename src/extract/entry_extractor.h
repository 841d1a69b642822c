// Visiting every entry of one loaded archive: writing (or listing) its sound
// entries and naming what is passed over.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extract_archive.h"
#include "extract/reporter.h"
#include "platform/disk_interface.h"
#include "zip/archive_entry.h"
#include "zip/central_directory.h"
#include "zip/entry_data.h"

namespace zarvok {

class EntryExtractor {
 public:
  EntryExtractor(std::string_view archive_path, const ExtractionSetup& setup)
      : archive_path_(archive_path), setup_(setup), reporter_(*setup.console, archive_path) {}

  ExtractionCounts Run(FileImage& image);

 private:
  void ShowStatus(std::size_t done, std::size_t total, std::string_view name) const;
  void Visit(const ArchiveEntry& entry);
  void ListSound(const ArchiveEntry& entry, ByteSpan data);
  void WriteSound(const ArchiveEntry& entry, ByteSpan data);
  void OpenEntryDirectory(std::string_view directory);
  void ReportDirectory(DirectoryState state);
  void ReportProblem(const ArchiveEntry& entry);
  void ReportDataFault(const ArchiveEntry& entry, EntryDataFault fault);
  // Counts an entry passed over and says why: a line on standard error when
  // writing, a line of the listing when listing.
  void PassOver(std::string_view name, std::uint64_t* counter, const std::string& reason);

  bool listing() const { return setup_.mode == ExtractionMode::kList; }

  std::string_view archive_path_;
  const ExtractionSetup& setup_;
  Reporter reporter_;
  bool directory_opened_ = false;
  std::string_view last_directory_;
  std::unique_ptr<OutputDirectory> directory_;  // last_directory_, open; null when it failed
  DiskStatus directory_status_;                 // why it failed
  std::string failed_level_;                    // and where
  std::vector<std::uint8_t> inflated_;
  ExtractionCounts counts_;
};

}  // namespace zarvok
