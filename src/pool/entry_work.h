// The work on one entry, as the pool hands it out: the job gives the pool a
// maker of workers, one for each thread, so that the pool knows nothing of
// what is done with an entry.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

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
  // `counts`. The entry's name is in UTF-8; `name_decoded` false when the
  // archive's bytes were flagged UTF-8 and are not (the name shows them
  // escaped). `output_name` is OutputName(entry.name), made once by the pool.
  virtual void Visit(const ArchiveEntry& entry, bool name_decoded, std::string_view output_name,
                     LineSink* out, ExtractionCounts* counts) = 0;
};

// Makes one thread's worker over the archive's image and the directories
// that every worker of the archive shares; both outlive the worker.
using EntryWorkMaker =
    std::function<std::unique_ptr<EntryWork>(const FileImage& image, DirectoryCache* directories)>;

}  // namespace zarvok
