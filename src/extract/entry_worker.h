// The work on one entry of a loaded archive: writing (or listing) it when it
// is a sound entry, naming it when it is passed over. Each worker thread has
// one, with its own buffers and its open output directory.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extract/entry_bytes.h"
#include "platform/disk_interface.h"
#include "platform/line_sink.h"
#include "pool/directory_cache.h"
#include "pool/entry_work.h"
#include "run/extraction_setup.h"
#include "wave/sound_file.h"
#include "words/entry_listing.h"
#include "words/reporter.h"
#include "zip/archive_entry.h"
#include "zip/entry_data.h"
#include "zip/inflater.h"

namespace zarvok {

class EntryWorker : public EntryWork {
 public:
  // Stored bytes are read from `image`, the archive; files are made in the
  // directories of `directories`, which outlives the worker.
  EntryWorker(std::string_view archive_path, const ExtractionSetup& setup, const FileImage& image,
              DirectoryCache* directories)
      : archive_path_(archive_path), setup_(setup), image_(image), directories_(directories) {}

  void Visit(const ArchiveEntry& entry, NameVerdict verdict, std::string_view output_name,
             LineSink* out, ExtractionCounts* counts) override;
  void Ahead(ByteSpan stored) override { ahead_ = stored; }

 private:
  // A sound entry whose audio the archive's end cuts, its private header
  // whole, is read as far as it goes, as audio cut short is: the entry as
  // what there is of it. Nothing for any other entry with a problem.
  std::optional<ArchiveEntry> CutSound(const ArchiveEntry& entry);
  void ListSound(const ArchiveEntry& entry, EntryBytes& bytes);
  void CheckEntry(const ArchiveEntry& entry, NameVerdict verdict, EntryBytes& bytes);
  void WriteSound(const ArchiveEntry& entry, std::string_view output_name, EntryBytes& bytes);
  void ReportCrc(const ArchiveEntry& entry, std::uint32_t crc);
  void ReportProblem(const ArchiveEntry& entry);
  void ReportDataFault(const ArchiveEntry& entry, EntryDataFault fault);
  // Counts an entry passed over and says why: a line on standard error when
  // writing or testing, a line of the listing when listing.
  void PassOver(const ArchiveEntry& entry, std::uint64_t* counter, const std::string& reason);
  void ListOther(const ArchiveEntry& entry);
  // A sound's line from its header fields.
  ListedEntry Listed(const ArchiveEntry& entry, const SoundLayout& layout) const;

  bool listing() const { return setup_.mode == ExtractionMode::kList; }
  bool checking() const { return setup_.mode == ExtractionMode::kTest; }
  Reporter reporter() const { return Reporter(*out_, archive_path_); }

  std::string_view archive_path_;
  const ExtractionSetup& setup_;
  const FileImage& image_;
  LineSink* out_ = nullptr;             // for the entry being visited
  ExtractionCounts* counts_ = nullptr;  // likewise
  DirectoryCache* directories_;
  // The last entry's directory, held while entries keep landing there: the
  // cache is asked again only when the directory changes.
  std::string last_directory_;
  std::shared_ptr<const HeldDirectory> directory_;
  Inflater inflater_;
  // The entry's bytes, a piece at a time. Filled ahead only over the run
  // of entries that Ahead named, one read for many small entries; else a
  // worker whose entries are small brings in only the pages that they use.
  // Chunk() hands it out for one entry and forgets what was read ahead.
  std::span<std::uint8_t> Chunk();
  // A stored entry's bytes read ahead with those that follow it in the run,
  // or nothing when it lies outside the run or is too large for that.
  std::optional<ByteSpan> ReadAhead(ByteSpan stored);
  std::unique_ptr<std::uint8_t[]> chunk_;
  ByteSpan ahead_;                   // the run's bytes in the archive, from Ahead
  std::size_t read_offset_ = 0;      // where in the archive the chunk's bytes read ahead begin
  std::size_t read_length_ = 0;      // and how many there are (none when the chunk was handed out)
  std::vector<std::uint8_t> whole_;  // a small deflated entry's bytes, all at once
};

}  // namespace zarvok
