#include "pool/memory_window.h"

#include <algorithm>

namespace zarvok {
namespace {

// What the held entries bring in of the mapping stays this small.
constexpr std::size_t kMappedBytes = std::size_t{32} << 20;
// And so many entries at most: enough to span as many directories as there
// are workers when each holds hundreds of tiny files.
constexpr std::size_t kEntries = 16384;
// One worker needs no more than a few to keep busy.
constexpr std::size_t kEntriesForOneJob = 64;
// Their names, which may be long, so many bytes at most.
constexpr std::size_t kNameBytes = std::size_t{8} << 20;
// Once the reading of entries has brought in so much of the mapping, it is
// handed back, if no held entry is worked on through it.
constexpr std::size_t kReleaseReadHeaders = std::size_t{8} << 20;
// What a stored entry read from the file brings in of the mapping, at most:
// its local header is read there, and a look maps up to 64 KiB around it.
constexpr std::size_t kMappedPerEntryReadFromFile = std::size_t{128} << 10;

}  // namespace

MemoryWindow::MemoryWindow(FileImage& image, unsigned jobs, bool read_from_file)
    : image_(image),
      most_entries_(jobs > 1 ? kEntries : kEntriesForOneJob),
      read_from_file_(read_from_file) {}

bool MemoryWindow::WantsMore() const {
  return entries_ == 0 || (entries_ <= most_entries_ / 2 && mapped_bytes_ <= kMappedBytes / 2 &&
                           name_bytes_ <= kNameBytes / 2);
}

bool MemoryWindow::HasRoom() {
  if (entries_ >= most_entries_) return false;
  if (mapped_bytes_ >= kReleaseReadHeaders) ReleaseReadHeaders();
  return mapped_bytes_ < kMappedBytes && name_bytes_ < kNameBytes;
}

WindowShare MemoryWindow::Enter(const ArchiveEntry& entry, bool stored, std::size_t name_bytes) {
  WindowShare share;
  share.mapped_bytes = entry.stored.size();
  share.name_bytes = name_bytes;
  share.read_from_file = read_from_file_ && stored;
  if (share.read_from_file) {
    share.mapped_bytes = std::min(share.mapped_bytes, kMappedPerEntryReadFromFile);
  } else {
    ++mapped_entries_;
  }
  read_to_ = std::max(read_to_, ReadThrough(entry));
  share.round = round_;
  ++entries_;
  mapped_bytes_ += share.mapped_bytes;
  name_bytes_ += name_bytes;
  return share;
}

void MemoryWindow::Leave(const WindowShare& share) {
  --entries_;
  if (share.round == round_) mapped_bytes_ -= share.mapped_bytes;
  name_bytes_ -= share.name_bytes;
  if (!share.read_from_file) --mapped_entries_;
}

void MemoryWindow::HandBackThrough(const ArchiveEntry& entry) {
  const std::size_t end = entry.stored.empty()
                              ? ReadThrough(entry)
                              : static_cast<std::size_t>(entry.stored.data() + entry.stored.size() -
                                                         image_.Bytes().data());
  if (end > 0) image_.Release(end);
}

// How far the reading of `entry` came in the mapping: to its data, or, for
// an entry with none (zero bytes, or not located), to its local header,
// which was read all the same; 0 when it lies outside the archive.
std::size_t MemoryWindow::ReadThrough(const ArchiveEntry& entry) const {
  const ByteSpan archive = image_.Bytes();
  if (!entry.stored.empty()) return static_cast<std::size_t>(entry.stored.data() - archive.data());
  return entry.local_offset < archive.size() ? static_cast<std::size_t>(entry.local_offset) : 0;
}

// When no held entry is worked on through the mapping, what the reading of
// the local headers brought in can go at once, not only once written out.
void MemoryWindow::ReleaseReadHeaders() {
  if (mapped_entries_ != 0) return;
  image_.Release(read_to_);
  // The held entries' mapped bytes are gone with it; they no longer count.
  ++round_;
  mapped_bytes_ = 0;
}

}  // namespace zarvok
