// The work on one entry, as the pool hands it out: the job gives the pool a
// maker of workers, one for each thread, so that the pool knows nothing of
// what is done with an entry.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "names/entry_name.h"
#include "platform/line_sink.h"
#include "words/extraction_counts.h"
#include "zip/archive_entry.h"

namespace zarvok {

class DirectoryCache;
class FileImage;

class EntryWork {
 public:
  virtual ~EntryWork() = default;

  // Does the entry's work; its lines go to `out`, its counts are added to
  // `counts`. The entry's name is in UTF-8, or its bytes escaped when they
  // were flagged UTF-8 and are not; `verdict` is the pool's judgement of the
  // name (kNotUtf8 for those). `output_name` is OutputName(entry.name), made
  // once by the pool, and only for a safe name: empty for any other.
  virtual void Visit(const ArchiveEntry& entry, NameVerdict verdict, std::string_view output_name,
                     LineSink* out, ExtractionCounts* counts) = 0;

  // The entries that Visit is called for next lie one after another in
  // `stored`, the archive's bytes from the first one's stored data to the
  // last one's end: a worker may read them at once. A hint; empty when the
  // next entries are not so placed.
  virtual void Ahead(ByteSpan stored) { static_cast<void>(stored); }
};

// Makes one thread's worker over the archive's image and the directories
// that every worker of the archive shares; both outlive the worker.
using EntryWorkMaker =
    std::function<std::unique_ptr<EntryWork>(const FileImage& image, DirectoryCache* directories)>;

}  // namespace zarvok
