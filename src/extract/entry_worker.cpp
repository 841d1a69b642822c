/*
 * Takes one archive entry at a time through listing, checking or writing, and records the result
 * in the caller's line sink and counts. Visit first deals with faults known from the archive's
 * records, then reads just enough to recognise a sound, and only then hands the bytes to the step
 * for the current mode. One chunk buffer serves both inflating and reading ahead, so a view into
 * it lasts only until the buffer is next claimed. The last output directory is kept from one entry
 * to the next.
 */
#include "extract/entry_worker.h"

#include <algorithm>
#include <optional>
#include <string>

#include "extract/entry_check.h"
#include "extract/sound_writer.h"
#include "names/entry_name.h"
#include "util/path.h"
#include "wave/sound_entry_header.h"
#include "wave/sound_file.h"
#include "words/entry_listing.h"
#include "words/fault_words.h"
#include "words/printable.h"
#include "zip/entry_time.h"
#include "zip/whole_inflate.h"
#include "zip/zip_codec.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

// Enough inflated bytes to tell a sound entry from any other.
constexpr std::size_t kFirstBytes = 4096;

}  // namespace

void EntryWorker::Visit(const ArchiveEntry& entry, NameVerdict verdict,
                        std::string_view output_name, LineSink* out, ExtractionCounts* counts) {
  // Set before anything else, because the helpers below report and count through these two
  // members.
  out_ = out;
  counts_ = counts;
  if (entry.problem != EntryProblem::kNone) {
    // A sound that lost only the end of its audio is visited again as a shortened copy. The copy's
    // problem is kNone, so the second call passes this block and the recursion goes one level
    // deep.
    if (const std::optional<ArchiveEntry> cut = CutSound(entry)) {
      Visit(*cut, verdict, output_name, out, counts);
      return;
    }
    ReportProblem(entry);
    return;
  }
  if (entry.disagreement != 0) {
    // Damage, though the entry could be read: it goes on, and counts.
    ++counts_->damaged;
    reporter().ReportDisagreement(entry.name, entry.local_offset, entry.disagreement,
                                  entry.read_by_local_header);
  }
  if (entry.sizes_differ) {
    ++counts_->damaged;
    reporter().Report(entry.name, StoredSizesWords(*entry.sizes_differ, entry.stored_size));
  }
  const EntryDataFault fault = CheckEntryData(entry);
  if (fault != EntryDataFault::kNone) {
    ReportDataFault(entry, fault);
    return;
  }
  std::optional<EntryBytes> bytes;
  if (entry.method == zip::kMethodDeflate) {
    // Only the first bytes, until it is known whether this is a sound at all.
    inflater_.Start(entry.stored, entry.uncompressed_size);
    // The first bytes land at the front of the chunk. If the entry is later read piece by piece,
    // EntryBytes receives both the chunk and this view and goes on from there, so the chunk must
    // not be claimed again in between.
    const std::span<std::uint8_t> chunk = Chunk();
    const ByteSpan first = inflater_.Read(chunk.first(kFirstBytes));
    // Damage that shows in them is named, sound or not.
    const bool cut_short = entry.cut_off && inflater_.input_ran_out();
    // A stream known to be cut off also ends as damaged once its input runs out; that is expected
    // here and let through. Damage found before the input ran out is still reported, as is output
    // longer than declared.
    if ((inflater_.status() == InflateStatus::kDamaged && !cut_short) ||
        inflater_.status() == InflateStatus::kLongerThanDeclared) {
      ReportDataFault(entry, EntryDataFault::kDamaged);
      return;
    }
    // When checking, an entry that is no sound goes on too, because its bytes are to be verified
    // as well.
    if (!StartsWithSoundMarker(first) && !checking()) {
      ListOther(entry);
      return;
    }
    // A small one is inflated again whole, in one call, which is faster;
    // when that fails it goes on piece by piece, to find where.
    const std::optional<ByteSpan> whole =
        InflateWhole(entry.stored, entry.uncompressed_size, &whole_);
    // This inflation starts again from entry.stored and leaves inflater_ where it stood, just
    // after the first bytes, so the branch below can carry on from there.
    if (whole) {
      // The whole entry is in memory, so its CRC-32 is taken at once and passed in with the bytes.
      bytes.emplace(*whole, Crc32(*whole));
    } else {
      bytes.emplace(&inflater_, chunk, first, entry.uncompressed_size);
      if (entry.cut_off) bytes->AcceptCutStream();
    }
  } else if (listing()) {
    if (!StartsWithSoundMarker(entry.stored)) {
      ListOther(entry);
      return;
    }
    bytes.emplace(entry.stored);  // only the head is looked at
  } else {
    // Read from the file by pread, not through the mapping, its first byte included.
    if (const std::optional<ByteSpan> read = ReadAhead(entry.stored)) {
      bytes.emplace(*read, Crc32(*read));
    } else {
      // Reached when ReadAhead declines the entry. Claiming the chunk here also forgets whatever
      // run of entries it held.
      bytes.emplace(image_, entry.stored, Chunk());
    }
    if (!StartsWithSoundMarker(bytes->Front()) && !checking()) {
      ListOther(entry);
      return;
    }
  }
  // Checking branches off before the name is judged: there an unsafe name is one more problem to
  // report, not a reason to skip reading the bytes.
  if (checking()) {
    CheckEntry(entry, verdict, *bytes);
    return;
  }
  // The name is judged only once the entry is known to be a sound, so other entries with unsafe
  // names are counted as others and not here.
  if (verdict != NameVerdict::kSafe) {
    PassOver(entry, &counts_->unsafe_names, UnsafeNameWords(verdict));
    return;
  }
  if (listing()) {
    ListSound(entry, *bytes);
  } else {
    WriteSound(entry, output_name, *bytes);
  }
}

// Returns a copy of the entry with its sizes reduced to what is really there, if the cut fell
// within a sound's audio. None means the entry keeps its problem, which Visit then reports.
std::optional<ArchiveEntry> EntryWorker::CutSound(const ArchiveEntry& entry) {
  if (!entry.cut_off || (entry.flags & zip::kFlagEncrypted) != 0) return std::nullopt;
  ArchiveEntry cut = entry;
  cut.problem = EntryProblem::kNone;
  cut.stored_size = entry.stored.size();
  std::optional<SoundEntryHeader> header;
  if (entry.method == zip::kMethodStored) {
    if (StartsWithSoundMarker(entry.stored)) header = ReadSoundEntryHeader(entry.stored);
    cut.uncompressed_size = entry.stored.size();
  } else if (entry.method == zip::kMethodDeflate) {
    // Inflated once to learn how much there is: good data up to the cut.
    inflater_.Start(entry.stored, entry.uncompressed_size);
    const std::span<std::uint8_t> chunk = Chunk();
    // Only the header is inflated first, so that an entry that is no sound is given up before the
    // rest is worked through.
    const ByteSpan head = inflater_.Read(chunk.first(kSoundEntryHeaderSize));
    if (StartsWithSoundMarker(head)) header = ReadSoundEntryHeader(head);
    if (!header) return std::nullopt;
    while (inflater_.status() == InflateStatus::kInflating) inflater_.Read(chunk);
    // Only a stream that was good until its input ran out counts as cut. One that finished, or
    // broke while input remained, is refused.
    if (inflater_.status() != InflateStatus::kDamaged || !inflater_.input_ran_out()) {
      return std::nullopt;
    }
    // The amount produced becomes the declared size, so that when Visit inflates the copy it
    // expects just what the stored bytes can give.
    cut.uncompressed_size = inflater_.produced();
  }
  // Only the audio may be cut: trailing bytes are the entry's own matter.
  if (!header || header->audio_length <= cut.uncompressed_size - kSoundEntryHeaderSize) {
    // With an audio length of 1000 and 1200 bytes present after the header, the audio is complete
    // and the entry is refused here; with 600 present it is accepted as cut.
    return std::nullopt;
  }
  return cut;
}

// Claims the shared buffer, which is allocated on first use and left uninitialised.
std::span<std::uint8_t> EntryWorker::Chunk() {
  if (!chunk_) chunk_ = std::make_unique_for_overwrite<std::uint8_t[]>(kInflateChunkSize);
  // The caller is about to overwrite the chunk. Without this reset, ReadAhead would take the new
  // contents for archive bytes it had read earlier.
  read_length_ = 0;
  return {chunk_.get(), kInflateChunkSize};
}

// Serves small neighbouring entries from one read. Say ahead_ ends at offset 5000 and the chunk is
// large enough: an entry of 200 bytes at 1000 reads 4000 bytes, and one of 300 bytes at 1250 is
// then found at chunk position 250 without another read.
std::optional<ByteSpan> EntryWorker::ReadAhead(ByteSpan stored) {
  const std::uint8_t* archive = image_.Bytes().data();
  const auto offset = static_cast<std::size_t>(stored.data() - archive);
  const bool read_already = read_length_ != 0 && offset >= read_offset_ &&
                            offset + stored.size() <= read_offset_ + read_length_;
  if (!read_already) {
    // Only an entry of the run that leaves room in the chunk for those after it.
    if (stored.data() < ahead_.data() ||
        stored.data() + stored.size() > ahead_.data() + ahead_.size() ||
        stored.size() > kInflateChunkSize / 4) {
      // None sends the caller to read the entry by itself. Nothing has been claimed yet, so a run
      // already held in the chunk is still intact.
      return std::nullopt;
    }
    const std::size_t run_end = static_cast<std::size_t>(ahead_.data() - archive) + ahead_.size();
    const std::span<std::uint8_t> chunk = Chunk();
    // The read stops at the end of the run or of the chunk, whichever comes first. The entry still
    // fits whole, having been found to lie inside the run and to take at most a quarter of the
    // chunk.
    read_length_ = std::min(run_end - offset, chunk.size());
    read_offset_ = offset;
    image_.Read(offset, chunk.first(read_length_));
  }
  return ByteSpan(chunk_.get() + (offset - read_offset_), stored.size());
}

void EntryWorker::ListSound(const ArchiveEntry& entry, EntryBytes& bytes) {
  const SoundLayout layout = PlanSoundFile(bytes.Head(kSoundEntryHeaderSize), bytes.size());
  // Damage in compressed data may show only after the header, so the rest is drained before
  // damaged() is asked and before anything is counted or listed.
  bytes.Drain();
  if (bytes.damaged()) {
    ReportDataFault(entry, EntryDataFault::kDamaged);
    return;
  }
  // Only this fault keeps a sound off the list; with any other layout fault it is still listed,
  // with the fields that were read.
  if (layout.fault == SoundFileFault::kShorterThanHeader) {
    PassOver(entry, &counts_->damaged, SoundFaultWords(layout, bytes.size()));
    return;
  }
  ++counts_->sounds_listed;
  counts_->bytes_listed += entry.uncompressed_size;
  counts_->audio_bytes_listed += layout.audio_length;
  const std::optional<double> seconds =
      AudioSeconds(layout.fields.channel_count, layout.fields.sample_rate, layout.audio_length);
  // A sound without a duration still counts in the other totals and adds nothing to the seconds.
  if (seconds) counts_->seconds_listed += *seconds;
  out_->Listing(EntryLine(Listed(entry, layout), setup_.json));
}

// Adds the sound's own fields to the common ones; listing and checking share it, so that both
// describe a sound alike.
ListedEntry EntryWorker::Listed(const ArchiveEntry& entry, const SoundLayout& layout) const {
  ListedEntry listed = ListedFrom(archive_path_, entry, ListedKind::kSound, setup_.zone);
  listed.sample_rate = layout.fields.sample_rate;
  listed.channel_count = layout.fields.channel_count;
  listed.audio_bytes = layout.audio_length;
  return listed;
}

// Every byte is read, sounds or not, and nothing is written.
void EntryWorker::CheckEntry(const ArchiveEntry& entry, NameVerdict verdict, EntryBytes& bytes) {
  const EntryCheck check =
      CheckEntryBytes(bytes, entry.cut_off ? std::nullopt : std::optional(entry.crc32));
  std::vector<std::string> problems;
  if (check.sound) {
    ++counts_->sounds_tested;
    // An unsafe name matters only for a sound, since other entries are not written out.
    if (verdict != NameVerdict::kSafe) {
      ++counts_->unsafe_names;
      problems.push_back(UnsafeNameWords(verdict));
    }
  }
  for (const CheckProblem& problem : check.problems) {
    // Counts problems, not entries: one entry with a CRC mismatch and two damaged places adds 1 to
    // the mismatches and 2 to the damage.
    ++(problem.kind == CheckProblemKind::kCrcMismatch ? counts_->crc_mismatches : counts_->damaged);
    problems.push_back(problem.what);
  }
  for (const std::string& problem : problems) reporter().Report(entry.name, problem);
  // With JSON, an entry without problems gets its line too, with an empty list.
  if (!setup_.json) return;
  ListedEntry listed = check.sound
                           ? Listed(entry, check.layout)
                           : ListedFrom(archive_path_, entry, ListedKind::kOther, setup_.zone);
  // This points at the local vector, so the line must be built before the function returns.
  listed.problems = &problems;
  out_->Listing(EntryLine(listed, true));
}

void EntryWorker::ReportCrc(const ArchiveEntry& entry, std::uint32_t crc) {
  // Of bytes that are not all there, the recorded CRC-32 says nothing.
  if (crc == entry.crc32 || entry.cut_off) return;
  ++counts_->crc_mismatches;
  reporter().Report(entry.name, CrcMismatchWords(entry.crc32, crc) + "; written anyway");
}

void EntryWorker::WriteSound(const ArchiveEntry& entry, std::string_view output_name,
                             EntryBytes& bytes) {
  // The same bytes begin the entry's name.
  const std::string_view directory = entry.name.substr(0, EntryDirectory(output_name).size());
  // Entries that follow one another in the same directory reuse its handle. The test of directory_
  // covers the first call, when an entry at the root, whose directory is empty, could otherwise
  // match a last_directory_ not yet set.
  if (!directory_ || directory != last_directory_) {
    last_directory_ = directory;
    directory_ = directories_->Open(directory);
  }
  const std::string path = JoinPath(setup_.output_root, output_name);
  const HeldDirectory& held = *directory_;
  // A failed opening is kept like a successful one, so the entries that follow in that directory
  // each count as a write failure without another attempt.
  if (!held.directory) {
    ++counts_->write_failures;
    reporter().Report(entry.name, DirectoryFailureWords(path, held.failed_level, held.status));
    return;
  }
  // For "a/b/c.wav" the directory "a/b" has 3 characters and the name starts at 4, past the slash.
  // At the root there is no slash to skip, so it starts at 0.
  const std::string_view file_name =
      output_name.substr(directory.empty() ? 0 : directory.size() + 1);
  const SoundFormat format = setup_.pcm ? SoundFormat::kPcm : SoundFormat::kAdpcm;
  const SoundWrite write =
      WriteSoundStream(bytes,
                       {*held.directory, file_name, path, ModificationTime(entry, setup_.zone),
                        format, setup_.existing},
                       reporter(), entry.name);
  // Every byte passed, whatever became of the file.
  if (write.outcome != SoundWriteOutcome::kDamagedData) ReportCrc(entry, bytes.crc32());
  // WriteSoundStream was given the reporter and the entry's name, so apart from damaged data the
  // outcomes are only counted here.
  switch (write.outcome) {
    case SoundWriteOutcome::kShorterThanHeader:
      ++counts_->damaged;
      return;
    case SoundWriteOutcome::kDamagedData:
      ReportDataFault(entry, EntryDataFault::kDamaged);
      return;
    case SoundWriteOutcome::kNotWritten:
      ++counts_->write_failures;
      return;
    case SoundWriteOutcome::kKept:
      ++counts_->kept;
      return;
    case SoundWriteOutcome::kWritten:
      ++counts_->sound_files_written;
      counts_->bytes_written += write.bytes;
      // -v, as tar -xv names each member: the file's path below the output root.
      if (setup_.verbose) out_->Listing(Printable(output_name));
      // A file can be written and still be damaged; such an entry counts in both totals.
      if (write.Damaged()) ++counts_->damaged;
      return;
  }
}

// Encryption is counted as unsupported, since the entry may be intact; the other problems count as
// damage.
void EntryWorker::ReportProblem(const ArchiveEntry& entry) {
  if (entry.problem == EntryProblem::kNone) return;
  const bool unsupported = entry.problem == EntryProblem::kEncrypted;
  PassOver(entry, unsupported ? &counts_->unsupported : &counts_->damaged,
           EntryProblemWords(entry));
}

// Visit calls this for faults found before reading, and the later steps for damage met on the way.
// The caller must return straight afterwards, or the entry would be counted a second time.
void EntryWorker::ReportDataFault(const ArchiveEntry& entry, EntryDataFault fault) {
  switch (fault) {
    case EntryDataFault::kNone:
      return;
    case EntryDataFault::kUnsupportedMethod:
      PassOver(entry, &counts_->unsupported, UnsupportedMethodWords(entry.method));
      return;
    case EntryDataFault::kImpossibleSize:
      PassOver(entry, &counts_->damaged,
               ImpossibleSizeWords(entry.uncompressed_size, entry.stored.size()));
      return;
    case EntryDataFault::kDamaged:
      PassOver(entry, &counts_->damaged, DamagedDataWords());
      return;
  }
}

// The common end of entries that are given up. `counter` points into the current counts and is
// raised once, whatever the mode.
void EntryWorker::PassOver(const ArchiveEntry& entry, std::uint64_t* counter,
                           const std::string& reason) {
  ++*counter;
  ListedEntry listed = ListedFrom(archive_path_, entry, ListedKind::kPassedOver, setup_.zone);
  listed.reason = reason;
  // A listing shows the reason in the entry's own line and reports nothing. Checking reports it
  // and adds a line only for JSON, and extraction reports that the entry was passed over.
  if (listing()) {
    out_->Listing(EntryLine(listed, setup_.json));
  } else if (checking()) {
    reporter().Report(entry.name, reason);
    // Named, not a temporary, because `listed` keeps a pointer to it until EntryLine has run.
    const std::vector<std::string> problems = {reason};
    listed.problems = &problems;
    if (setup_.json) out_->Listing(EntryLine(listed, true));
  } else {
    reporter().Report(entry.name, reason + "; passed over");
  }
}

// With -v, the entries that are not sounds have a line too. A folder's
// entry is no file that was left behind, so it is not counted.
void EntryWorker::ListOther(const ArchiveEntry& entry) {
  // The count is kept in all modes, while the line below needs both listing and -v.
  if (!entry.name.ends_with('/')) ++counts_->others;
  if (listing() && setup_.verbose) {
    out_->Listing(
        EntryLine(ListedFrom(archive_path_, entry, ListedKind::kOther, setup_.zone), setup_.json));
  }
}

}  // namespace zarvok
