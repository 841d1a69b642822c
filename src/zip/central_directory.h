// Reading an archive's entries from its central directory, which gives every
// local header's offset and the true sizes. The records are checked once and
// then read one at a time, so that nothing is held per entry.
#pragma once

#include <cstdint>
#include <functional>

#include "util/coding.h"
#include "zip/archive_entry.h"
#include "zip/data_descriptor.h"

namespace zarvok {

enum class DirectoryState {
  kFound,
  kMissing,  // no end record: a cut archive, or none written
  kDamaged,  // the end records and the records do not agree
};

struct CentralDirectory {
  DirectoryState state = DirectoryState::kMissing;
  // With kFound: where the records lie, each whole and with its signature,
  // exactly as many as the end record counts. From `start` to the archive's
  // end lie only the directory and the end records.
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // past the last record
  std::uint64_t count = 0;
  // Every record's local header lies at or after the one before's, as
  // writers put them; else the records must be sorted to be read in order.
  bool in_local_order = true;
};

// Told of directory bytes [begin, end) that were read and are not needed
// again soon: a mapped archive may drop them from memory, as they stay
// readable. The directory's pages thus take no more room than a window.
using DirectoryRelease = std::function<void(std::uint64_t begin, std::uint64_t end)>;

// The directory bytes read between two calls of a DirectoryRelease.
inline constexpr std::uint64_t kDirectoryReleaseStep = std::uint64_t{4} << 20;

// Reads the end records (ZIP64 ones too) and checks every record; touches
// no local header.
CentralDirectory FindCentralDirectory(ByteSpan archive, const DirectoryRelease& release = {});

// Reads the record at `offset`, one that FindCentralDirectory checked, into
// `entry` (its data not yet located), with the sizes and offset of its ZIP64
// block and the name of a Unicode Path field that matches its own. Returns
// where the next record begins.
std::uint64_t ReadCentralRecord(ByteSpan archive, std::uint64_t offset, ArchiveEntry* entry);

// Finds a listed entry's local header and data. Where the two headers
// disagree in name, method or sizes, the entry is read by the header that
// holds together better (see ArchiveEntry::disagreement): whose data (and
// descriptor) end at `next_header`, where the next entry's local header or
// the directory begins, else before it, and whose stored sizes are one; by
// the directory when both hold together alike. A local header that
// leaves its sizes to a data descriptor disagrees when the descriptor is not
// where the directory's sizes end the data; its sizes are then those of the
// descriptor that `descriptors` (when given) finds behind the data. A local
// header whose lengths put the data past `next_header`, where the central
// record's name and extra lengths put them before it, disagrees too, and is
// read by those lengths. Marks
// the entry when neither header holds together, or when its header or data
// do not fit in the archive. True when its data were found (`stored` is
// set), encrypted or not.
bool LocateEntryData(ByteSpan archive, ArchiveEntry* entry, std::uint64_t next_header,
                     DataDescriptorFinder* descriptors = nullptr);

}  // namespace zarvok
