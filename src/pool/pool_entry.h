// One entry of the archive while the pool holds it: from being read from the
// archive to its lines being written out.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "names/entry_name.h"
#include "pool/memory_window.h"
#include "words/extraction_counts.h"
#include "words/transcript.h"
#include "zip/archive_entry.h"

namespace zarvok {

// The fields up to `path_hashes` are set when the entry is read (by the one
// thread that reads, without the pool's lock, or under it), and only read
// after the entry is entered into the pool. `transcript` and `counts` belong to the
// worker that took the entry until it marks it done; the pool's lock hands
// them on to the thread that writes the lines out. `taken`, `done` and
// `waited_on` change only under the pool's lock.
struct PoolEntry {
  std::size_t index = 0;  // in archive order, from 1
  ArchiveEntry entry;     // its name is `name`
  std::string name;       // in UTF-8, or the stored bytes escaped when not decoded
  // Whether its name may be written under the output root, judged once as
  // it is read; an unsafe name gets no output name, directory or hashes.
  NameVerdict verdict = NameVerdict::kSafe;
  std::string output_name;    // the file's path below the output root, when its name is safe
  std::size_t directory = 0;  // where its file would go, as WorkQueue numbers it
  std::size_t after = 0;      // an earlier entry whose lines must be out before this starts, or 0
  WindowShare share;          // what it counts for in the memory window
  bool left_out = false;      // the patterns leave it out
  // PathConflicts::Hashes of its output name, held there from Add to Remove;
  // empty when it was not added (left out, or its name is not safe).
  std::vector<std::size_t> path_hashes;

  bool taken = false;
  bool done = false;
  bool waited_on = false;  // a later entry waits for this one's lines to be out

  Transcript transcript;
  ExtractionCounts counts;

  // Back to the state of a new entry, keeping the names' and hashes' buffers:
  // the pool reuses entries, so that one thread's allocation is not freed by
  // another (glibc then takes the first one's arena lock, with the pool's
  // lock held).
  void Clear() {
    std::string kept_name = std::move(name);
    std::string kept_output_name = std::move(output_name);
    std::vector<std::size_t> kept_hashes = std::move(path_hashes);
    kept_name.clear();
    kept_output_name.clear();
    kept_hashes.clear();
    *this = PoolEntry{};
    name = std::move(kept_name);
    output_name = std::move(kept_output_name);
    path_hashes = std::move(kept_hashes);
  }
};

}  // namespace zarvok
