/*
 * Lists the entries of a ZIP archive for a page that may load it in pieces. After Start,
 * DirectoryStart tells from the file's tail where loading must begin, and OpenDirectory parses
 * those bytes into entries_ in order of local offset. For each entry, Need gives the byte range to
 * load and Locate finds the data in it; a deflate entry then waits for Inflated. OpenWhole takes
 * the complete file instead, and Locate then uses the data found there. Both ways meet in
 * Classify, which leaves an entry listed with its line, marked as other, or waiting for inflation.
 */
#include "web/page_archive.h"

#include <algorithm>
#include <string_view>

#include "names/entry_name_encoding.h"
#include "platform/line_sink.h"
#include "wave/sound_entry_header.h"
#include "wave/sound_file.h"
#include "web/page_words.h"
#include "web/page_zone.h"
#include "words/entry_listing.h"
#include "words/fault_words.h"
#include "words/reporter.h"
#include "zip/data_descriptor.h"
#include "zip/entry_data.h"
#include "zip/entry_source.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

// A stored sound entry cut by the archive's end inside its audio, its
// private header whole.
bool IsCutStoredSound(const ArchiveEntry& entry, ByteSpan stored) {
  if (!entry.cut_off || entry.method != zip::kMethodStored ||
      (entry.flags & zip::kFlagEncrypted) != 0 || !StartsWithSoundMarker(stored)) {
    return false;
  }
  const std::optional<SoundEntryHeader> header = ReadSoundEntryHeader(stored);
  // The subtraction cannot wrap, since a header is returned only for 2,096 bytes or more. With
  // 5,000 stored bytes there are 2,904 of audio, so an announced 10,000 counts as cut.
  return header && header->audio_length > stored.size() - kSoundEntryHeaderSize;
}

// The first inflated bytes the tool looks at to tell a sound from any other.
constexpr std::uint64_t kFirstBytes = 4096;

// Beyond the data that the directory's sizes give: the local header's own
// name and extra field, at their longest, and a data descriptor.
constexpr std::uint64_t kLocalSlack = zip::local::kSize + 2 * 0xFFFFULL;
// The longest form: signature and CRC-32 of 4 bytes each, then two 8-byte sizes.
constexpr std::uint64_t kDescriptorSlack = 24;

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kLocatorSignature = 0x07064B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
// The offsets below count from the start of the record or locator they belong to.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEndCommentLength = 20;
constexpr std::size_t kEndDirectoryOffset = 16;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kLocatorEndOffset = 8;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64EndDirectoryOffset = 48;

// Offsets and sizes come from the archive, so their sum may pass 64 bits. It stops at the top, and
// Need then cuts it to the file size.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The last end record whose comment fits, as the tool picks it.
std::optional<std::size_t> LastEndRecord(ByteSpan bytes) {
  if (bytes.size() < kEndSize) return std::nullopt;
  // The test comes before the decrement, so the search runs from the last position that can hold a
  // record down to 0. With exactly 22 bytes, only 0 is tried.
  for (std::size_t p = bytes.size() - kEndSize + 1; p-- > 0;) {
    if (DecodeFixed32(bytes.data() + p) == kEndSignature &&
        FitsWithin(p + kEndSize, DecodeFixed16(bytes.data() + p + kEndCommentLength),
                   bytes.size())) {
      return p;
    }
  }
  return std::nullopt;
}

// Collects the lines a Reporter makes.
class NoteSink : public LineSink {
 public:
  // Keeps only the pointer, so the string must outlive the sink.
  explicit NoteSink(std::string* notes) : notes_(notes) {}
  void Report(std::string_view line) override {
    *notes_ += line;
    *notes_ += '\n';
  }
  void Listing(std::string_view line) override { Report(line); }

 private:
  std::string* notes_;
};

}  // namespace

void PageArchive::Start(std::string name, NameRules rules) {
  name_ = std::move(name);
  rules_ = rules;
  entries_.clear();
  // Clearing alone keeps the capacity; the shrink asks for the old archive's memory back before
  // the next one is loaded. OpenWhole appends to entries_ and so relies on the list being emptied
  // here.
  bytes_.clear();
  bytes_.shrink_to_fit();
  whole_ = false;
  archive_notes_.clear();
}

std::optional<std::uint64_t> PageArchive::DirectoryStart(ByteSpan tail, std::uint64_t tail_offset,
                                                         std::uint64_t file_size) {
  const std::optional<std::size_t> end = LastEndRecord(tail);
  if (!end) return std::nullopt;
  // The lowest offset wins, starting from the end record itself. For a tail at 1,000,000 with the
  // record 500 bytes in and a directory offset of 900,000, the result is 900,000.
  std::uint64_t start = tail_offset + *end;
  const std::uint32_t classic = DecodeFixed32(tail.data() + *end + kEndDirectoryOffset);
  if (classic != zip::kZip64Marker32) start = std::min<std::uint64_t>(start, classic);
  if (*end >= kLocatorSize &&
      DecodeFixed32(tail.data() + *end - kLocatorSize) == kLocatorSignature) {
    const std::uint64_t record =
        DecodeFixed64(tail.data() + *end - kLocatorSize + kLocatorEndOffset);
    // The first comparison keeps the subtraction from wrapping. The record's directory offset is
    // read only when the whole record lies in the tail.
    if (record >= tail_offset && FitsWithin(record - tail_offset, kZip64EndSize, tail.size()) &&
        DecodeFixed32(tail.data() + (record - tail_offset)) == kZip64EndSignature) {
      start = std::min(start, record);
      start = std::min(
          start, DecodeFixed64(tail.data() + (record - tail_offset) + kZip64EndDirectoryOffset));
    }
  }
  return std::min(start, file_size);
}

// The end records' offsets are made relative to `start`, so that the tool's
// own reading finds and checks the directory in these bytes alone. An
// offset that points before them is made one that points nowhere.
DirectoryState PageArchive::OpenDirectory(std::vector<std::uint8_t> bytes, std::uint64_t start,
                                          std::uint64_t file_size) {
  bytes_ = std::move(bytes);
  whole_ = false;
  file_size_ = file_size;
  const std::optional<std::size_t> end = LastEndRecord(bytes_);
  if (!end) return DirectoryState::kMissing;
  std::uint8_t* record = bytes_.data() + *end;
  const std::uint32_t classic = DecodeFixed32(record + kEndDirectoryOffset);
  // The marker stays as it is, because it sends the reader to the ZIP64 record. For the same
  // reason an offset before `start` becomes one less than the marker. With `start` at 900,000, an
  // offset of 950,000 becomes 50,000.
  if (classic != zip::kZip64Marker32) {
    EncodeFixed32(record + kEndDirectoryOffset, classic >= start
                                                    ? static_cast<std::uint32_t>(classic - start)
                                                    : zip::kZip64Marker32 - 1);
  }
  if (*end >= kLocatorSize && DecodeFixed32(record - kLocatorSize) == kLocatorSignature) {
    std::uint8_t* locator = record - kLocatorSize;
    const std::uint64_t offset = DecodeFixed64(locator + kLocatorEndOffset);
    const std::uint64_t rebased = offset >= start ? offset - start : UINT64_MAX;
    EncodeFixed64(locator + kLocatorEndOffset, rebased);
    // The record must end before its locator. An offset turned into UINT64_MAX fails here, so
    // nothing is read through it.
    if (FitsWithin(rebased, kZip64EndSize, *end - kLocatorSize) &&
        DecodeFixed32(bytes_.data() + rebased) == kZip64EndSignature) {
      std::uint8_t* field = bytes_.data() + rebased + kZip64EndDirectoryOffset;
      const std::uint64_t directory = DecodeFixed64(field);
      EncodeFixed64(field, directory >= start ? directory - start : UINT64_MAX);
    }
  }
  const CentralDirectory directory = FindCentralDirectory(bytes_);
  if (directory.state != DirectoryState::kFound) return directory.state;
  // Only the end records were made relative. The entries' local offsets still count from the start
  // of the file, so the directory's start is put back on that scale to be compared with them.
  directory_start_ = start + directory.start;
  overlaps_ = OverlapGuard(directory_start_);
  entries_.resize(directory.count);
  std::uint64_t p = directory.start;
  // Each call returns where the next record begins.
  for (PageEntry& held : entries_) p = ReadCentralRecord(bytes_, p, &held.record);
  if (!directory.in_local_order) {
    // Stable, so entries that share a local offset keep their directory order.
    std::stable_sort(entries_.begin(), entries_.end(), [](const PageEntry& a, const PageEntry& b) {
      return a.record.local_offset < b.record.local_offset;
    });
  }
  // Where each entry's data must end: the next local header after it, or
  // the directory, as the tool reads them.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::uint64_t offset = entries_[i].record.local_offset;
    // Entries with the same offset do not bound each other. With offsets 0, 500 and 500 and the
    // directory at 900, the ends are 500, 900 and 900.
    const bool later = i + 1 < entries_.size() && entries_[i + 1].record.local_offset > offset;
    entries_[i].next_header = later ? entries_[i + 1].record.local_offset : directory_start_;
  }
  return DirectoryState::kFound;
}

DirectoryState PageArchive::OpenWhole(std::vector<std::uint8_t> bytes) {
  bytes_ = std::move(bytes);
  whole_ = true;
  file_size_ = bytes_.size();
  // Reads from bytes_ after the move, because the entries' stored data are views into it. bytes_
  // must stay unchanged while they are in use.
  EntrySource source(bytes_);
  ArchiveEntry entry;
  while (source.Next(&entry)) {
    entries_.emplace_back();
    entries_.back().record = entry;
  }
  const std::string words = DirectoryFallbackWords(source.directory());
  if (!words.empty()) {
    NoteSink sink(&archive_notes_);
    Reporter(sink, name_).Report(words);
  }
  return source.directory();
}

std::pair<std::uint64_t, std::uint64_t> PageArchive::Need(std::size_t i) const {
  const PageEntry& held = entries_[i];
  // Nothing to load: the bytes are already held, or the entry's problem is known from the
  // directory.
  if (whole_ || held.record.problem != EntryProblem::kNone) return {0, 0};
  const std::uint64_t begin = std::min(held.record.local_offset, file_size_);
  const std::uint64_t data_end =
      SaturatingAdd(SaturatingAdd(held.record.local_offset, kLocalSlack), held.record.stored_size);
  // The directory does not give the length of the local name and extra field, so the longest is
  // assumed. Offset 1,000 with 5,000 stored bytes and a 30-byte local header reaches 137,100, and
  // 137,124 with the descriptor, unless the next header lies further on or the file ends sooner.
  const std::uint64_t end =
      std::min(file_size_, SaturatingAdd(std::max(held.next_header, data_end), kDescriptorSlack));
  return {begin, std::max(begin, end)};
}

EntryState PageArchive::Locate(std::size_t i, ByteSpan window, std::uint64_t window_offset) {
  PageEntry& held = entries_[i];
  // A copy, so that held.record keeps the directory's values, from which Need works out its range.
  ArchiveEntry entry = held.record;
  if (whole_) {
    if (!entry.stored.empty()) held.data_offset = entry.stored.data() - bytes_.data();
    Classify(held, entry, entry.stored);
    return held.state;
  }
  if (entry.problem == EntryProblem::kNone) {
    const auto [begin, end] = Need(i);
    // Testing window_offset against `begin` first keeps the last subtraction from wrapping. A
    // window that does not cover the range gets the same words as an entry too large.
    if (end - begin > kLargestEntryWindow || window_offset > begin ||
        window.size() < end - window_offset) {
      // Classify, which otherwise decodes the name, is not reached on this path.
      DecodeEntryName(entry, &held.name);
      entry.name = held.name;
      PassOver(held, entry, EntryTooLargeWords(end - begin));
      return held.state;
    }
    // LocateEntryData works with offsets into the window: with a window at 10,000, a header at
    // 10,400 is at 400. The file offset is restored right after the call, found or not, because
    // the overlap guard and the notes use it.
    entry.local_offset -= window_offset;
    const std::uint64_t next =
        held.next_header >= window_offset ? held.next_header - window_offset : 0;
    DataDescriptorFinder descriptors(window);
    const bool found = LocateEntryData(window, &entry, next, &descriptors);
    entry.local_offset += window_offset;
    if (found) {
      held.data_offset =
          window_offset + static_cast<std::uint64_t>(entry.stored.data() - window.data());
      // Located in order of their local headers, as the guard needs.
      if (!overlaps_.Claim(entry.local_offset, held.data_offset + entry.stored.size())) {
        entry.problem = EntryProblem::kOverlap;
        entry.stored = {};
      }
    }
  }
  Classify(held, entry, entry.stored);
  return held.state;
}

// As the tool lists an entry: its problem, a disagreement of its headers,
// a method it cannot read, then (for deflate, once inflated) what it holds.
void PageArchive::Classify(PageEntry& held, const ArchiveEntry& located, ByteSpan stored) {
  ArchiveEntry entry = located;
  held.name_decoded = DecodeEntryName(entry, &held.name);
  entry.name = held.name;
  held.method = entry.method;
  held.size = entry.uncompressed_size;
  // The bytes actually present, which may differ from the size the headers declare.
  held.stored_size = stored.size();
  if (entry.problem != EntryProblem::kNone && IsCutStoredSound(entry, stored)) {
    // As the tool takes a stored sound whose audio the archive's end cuts:
    // the entry as what there is of it.
    entry.problem = EntryProblem::kNone;
    // Both sizes become what is there, so the checks below see a consistent entry. ListData later
    // notes that the audio is cut short.
    entry.stored_size = entry.uncompressed_size = stored.size();
    held.size = stored.size();
  }
  if (entry.problem != EntryProblem::kNone) {
    PassOver(held, entry, EntryProblemWords(entry));
    return;
  }
  // This and the disagreement below only add notes; the entry still goes on to be listed.
  if (entry.sizes_differ) {
    NoteSink sink(&held.notes);
    Reporter(sink, name_)
        .Report(entry.name, StoredSizesWords(*entry.sizes_differ, entry.stored_size));
  }
  if (entry.disagreement != 0) {
    NoteSink sink(&held.notes);
    Reporter(sink, name_)
        .ReportDisagreement(entry.name, entry.local_offset, entry.disagreement,
                            entry.read_by_local_header);
  }
  switch (CheckEntryData(entry)) {
    case EntryDataFault::kNone:
      break;
    case EntryDataFault::kUnsupportedMethod:
      PassOver(held, entry, UnsupportedMethodWords(entry.method));
      return;
    case EntryDataFault::kImpossibleSize:
      PassOver(held, entry, ImpossibleSizeWords(entry.uncompressed_size, stored.size()));
      return;
    case EntryDataFault::kDamaged:
      PassOver(held, entry, DamagedDataWords());
      return;
  }
  held.listed = entry;
  // Inflated uses this copy in a later call, when the window these views point into may be gone.
  held.listed.stored = {};
  held.listed.extra = {};
  held.listed.stored_name = {};
  if (entry.method == zip::kMethodDeflate) {
    // The page holds what an entry inflates to at once.
    if (entry.uncompressed_size > kLargestEntryWindow) {
      PassOver(held, entry, EntryTooLargeWords(entry.uncompressed_size));
      return;
    }
    held.state = EntryState::kNeedsInflate;
    return;
  }
  if (!StartsWithSoundMarker(stored)) {
    held.state = EntryState::kOther;
    return;
  }
  ListData(held, stored, true);
}

EntryState PageArchive::Inflated(std::size_t i, ByteSpan data, bool ended) {
  PageEntry& held = entries_[i];
  // Only an entry waiting for inflation is changed, so a repeated call just returns the state.
  if (held.state != EntryState::kNeedsInflate) return held.state;
  const std::uint64_t declared = held.size;
  const std::uint64_t first = std::min(kFirstBytes, declared);
  // What the tool's first look (its first 4,096 bytes) would find damaged.
  if ((declared <= kFirstBytes && data.size() > declared) || (!ended && data.size() < first)) {
    PassOver(held, held.listed, DamagedDataWords());
    return held.state;
  }
  // A stream that breaks after the first look still gets here. With 10,000 bytes declared and a
  // failure at 5,000, data without the marker are simply other, while a sound is passed over as
  // damaged by ListData.
  if (!StartsWithSoundMarker(data.first(std::min<std::size_t>(data.size(), first)))) {
    held.state = EntryState::kOther;
    return held.state;
  }
  // Surplus bytes count against the entry too: 10,001 where 10,000 were declared is not whole,
  // even though ListData is given only the first 10,000.
  const bool whole = ended && data.size() == declared;
  ListData(held, data.first(std::min<std::uint64_t>(data.size(), declared)), whole);
  return held.state;
}

void PageArchive::ListData(PageEntry& held, ByteSpan data, bool whole) {
  const ArchiveEntry& entry = held.listed;
  // The order of the checks decides which single reason is given: the name first, then damage,
  // then a short header. Audio cut short is no reason to pass over.
  const NameVerdict verdict =
      held.name_decoded ? CheckEntryName(held.name, rules_) : NameVerdict::kNotUtf8;
  if (verdict != NameVerdict::kSafe) {
    PassOver(held, entry, UnsafeNameWords(verdict));
    return;
  }
  // Inflated data may have stopped early, so the declared size is used for them; stored data count
  // as they are.
  const std::uint64_t size = entry.method == zip::kMethodDeflate ? held.size : data.size();
  const SoundLayout layout =
      PlanSoundFile(data.first(std::min<std::size_t>(data.size(), kSoundEntryHeaderSize)), size);
  if (!whole) {
    PassOver(held, entry, DamagedDataWords());
    return;
  }
  if (layout.fault == SoundFileFault::kShorterThanHeader) {
    PassOver(held, entry, SoundFaultWords(layout, size));
    return;
  }
  if (layout.fault == SoundFileFault::kAudioCutShort) {
    // The line the tool prints when it writes such a sound.
    NoteSink sink(&held.notes);
    Reporter(sink, name_).Report(entry.name, SoundFaultWords(layout, size) + "; wrote those");
  }
  ListedEntry listed = ListedFrom(name_, entry, ListedKind::kSound, PageUtcOffset);
  listed.sample_rate = layout.fields.sample_rate;
  listed.channel_count = layout.fields.channel_count;
  // The audio present, not the length announced: an entry of 5,000 bytes announcing 10,000 is
  // listed with 2,904.
  listed.audio_bytes = layout.audio_length;
  held.line = EntryLine(listed, true);
  held.sound = true;
  held.state = EntryState::kListed;
}

// Gives the reason twice, in the listing line and in the notes. The entry must already carry its
// decoded name. It ends as listed but not as a sound, which sets it apart from one that ListData
// accepts.
void PageArchive::PassOver(PageEntry& held, const ArchiveEntry& entry, const std::string& reason) {
  ListedEntry listed = ListedFrom(name_, entry, ListedKind::kPassedOver, PageUtcOffset);
  listed.reason = reason;
  held.line = EntryLine(listed, true);
  // The line the tool prints when it passes the entry over in an extraction.
  NoteSink sink(&held.notes);
  Reporter(sink, name_).Report(entry.name, reason + "; passed over");
  held.sound = false;
  held.state = EntryState::kListed;
}

}  // namespace zarvok
