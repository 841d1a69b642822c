// How much of the archive the pool holds at once: the entries read and not
// yet written out, the bytes of theirs that the workers touch in the mapping,
// and their names stay below fixed bounds whatever the archive holds, and
// the mapping's pages are handed back once nothing needs them.
// Not locked itself: the pool calls it with its lock held.
#pragma once

#include <cstddef>

#include "platform/disk_interface.h"
#include "zip/archive_entry.h"

namespace zarvok {

// What one entry counts for in the window, from Enter to Leave.
struct WindowShare {
  std::size_t mapped_bytes = 0;  // of the mapping that its work brings in
  std::size_t name_bytes = 0;
  bool read_from_file = false;  // its bytes are read from the file, not the mapping
  std::size_t round = 0;        // mapped_bytes count only while this is the window's round
};

class MemoryWindow {
 public:
  // `jobs` workers share it; `read_from_file` when stored entries are read
  // from the file instead of the mapping (the image reads so, and the run
  // writes or tests the entries).
  MemoryWindow(FileImage& image, unsigned jobs, bool read_from_file);

  // True when the pool should read more entries now: it is refilled in
  // batches, so that idle workers are woken once per batch.
  bool WantsMore() const;
  // True when one more entry fits; hands back the pages that the reading of
  // the local headers brought in when no held entry needs them.
  bool HasRoom();
  // Counts `entry` in, with `name_bytes` more held for it.
  WindowShare Enter(const ArchiveEntry& entry, bool stored, std::size_t name_bytes);
  // The entry's lines are out: what it held is given back.
  void Leave(const WindowShare& share);
  // The mapping's pages up to the entry's end are handed back: entries are
  // written out in archive order, so nothing before it is needed again.
  void HandBackThrough(const ArchiveEntry& entry);

 private:
  void ReleaseReadHeaders();
  std::size_t ReadThrough(const ArchiveEntry& entry) const;

  FileImage& image_;
  const std::size_t most_entries_;
  const bool read_from_file_;
  std::size_t entries_ = 0;
  std::size_t mapped_bytes_ = 0;
  std::size_t name_bytes_ = 0;
  std::size_t mapped_entries_ = 0;  // held entries whose work reads the mapping
  std::size_t round_ = 0;           // times the pages of the headers read were handed back
  std::size_t read_to_ = 0;         // the furthest entry data read, as an offset
};

}  // namespace zarvok
