// One archive as the page holds it. The page never reads a large archive
// whole: it hands over the archive's tail, then its central directory, then
// for each entry the part of the file that holds it, and gets back the
// entry's listing line as the tool prints it (`zarvok -l --json`). An
// archive without a usable directory is walked from its start, whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "names/entry_name.h"
#include "util/coding.h"
#include "zip/archive_entry.h"
#include "zip/central_directory.h"
#include "zip/overlap_guard.h"

namespace zarvok {

// The most bytes the page hands over at once for one entry.
inline constexpr std::uint64_t kLargestEntryWindow = std::uint64_t{512} << 20;

// The bytes at an archive's end that hold its end records, comment included.
inline constexpr std::uint64_t kTailSize = 65535 + 22 + 20 + 56 + 1024;

enum class EntryState {
  kListed,        // its line is made: a sound, or passed over
  kOther,         // not a sound: no line, as `-l` without `-v`
  kNeedsInflate,  // deflated: the page inflates its bytes and calls Inflated
  kUnlocated,     // Locate was not called yet
};

struct PageEntry {
  ArchiveEntry record;  // as the directory gives it (names point into its bytes)
  std::uint64_t next_header = 0;
  EntryState state = EntryState::kUnlocated;
  bool sound = false;  // listed as a sound (else passed over)
  std::string name;    // in UTF-8, as every line shows it
  bool name_decoded = true;
  std::uint64_t data_offset = 0;  // in the file, of the bytes as stored
  std::uint64_t stored_size = 0;
  std::uint64_t size = 0;  // uncompressed
  std::uint16_t method = 0;
  ArchiveEntry listed;  // located, named by `name`, for its line
  std::string line;     // the listing's JSON line
  std::string notes;    // the tool's lines on standard error for it, one per line
};

class PageArchive {
 public:
  // Forgets the last archive; `name` is what the lines call this one.
  void Start(std::string name, NameRules rules);

  // Where the directory's bytes begin, from the archive's last bytes `tail`
  // (which lie from `tail_offset` in a file of `file_size`); nullopt when no
  // end record is there. The directory itself is checked by OpenDirectory.
  static std::optional<std::uint64_t> DirectoryStart(ByteSpan tail, std::uint64_t tail_offset,
                                                     std::uint64_t file_size);

  // `bytes` are the file from `start` to its end. With kFound, its entries
  // are held in the order of their local headers, to be located.
  DirectoryState OpenDirectory(std::vector<std::uint8_t> bytes, std::uint64_t start,
                               std::uint64_t file_size);

  // `bytes` are the whole file: its entries as the tool finds them, from the
  // directory or by walking the local headers, located already.
  DirectoryState OpenWhole(std::vector<std::uint8_t> bytes);

  std::size_t size() const { return entries_.size(); }
  PageEntry& entry(std::size_t i) { return entries_[i]; }
  const std::string& archive_notes() const { return archive_notes_; }

  // The part of the file [first, second) that Locate needs for entry `i`.
  std::pair<std::uint64_t, std::uint64_t> Need(std::size_t i) const;

  // Locates entry `i` in `window` (the file's bytes from `window_offset`,
  // holding Need(i)) and makes its line, or asks for it to be inflated.
  // Entries are located in order, once each. In a whole archive the
  // window is not looked at.
  EntryState Locate(std::size_t i, ByteSpan window, std::uint64_t window_offset);

  // The inflated bytes of entry `i` (kNeedsInflate): `data` as far as the
  // stream went, at most one byte past the entry's size; `ended` when the
  // stream ended without fault.
  EntryState Inflated(std::size_t i, ByteSpan data, bool ended);

 private:
  void Classify(PageEntry& held, const ArchiveEntry& located, ByteSpan stored);
  void ListData(PageEntry& held, ByteSpan data, bool whole);
  void PassOver(PageEntry& held, const ArchiveEntry& entry, const std::string& reason);

  std::string name_;
  NameRules rules_ = NameRules::kPortable;
  std::vector<std::uint8_t> bytes_;  // the directory's bytes, or the whole file
  bool whole_ = false;
  std::uint64_t directory_start_ = 0;
  std::uint64_t file_size_ = 0;
  std::vector<PageEntry> entries_;
  OverlapGuard overlaps_{0};
  std::string archive_notes_;
};

}  // namespace zarvok
