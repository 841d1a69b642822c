#include "extract/entry_extractor.h"

#include <string>

#include "extract/directory_chain.h"
#include "extract/entry_listing.h"
#include "extract/entry_name.h"
#include "extract/name_pattern.h"
#include "extract/sound_writer.h"
#include "util/path.h"
#include "wave/sound_entry_header.h"
#include "wave/sound_file.h"
#include "zip/entry_source.h"
#include "zip/zip_codec.h"

namespace zarvok {
namespace {

std::string Hex32(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xFU];
  return text;
}

}  // namespace

ExtractionCounts EntryExtractor::Run(FileImage& image) {
  const ByteSpan archive = image.Bytes();
  EntrySource source(archive);
  ReportDirectory(source.directory());
  ArchiveEntry entry;
  for (std::size_t done = 1; source.Next(&entry); ++done) {
    if (setup_.show_progress) ShowStatus(done, source.listed_count(), entry.name);
    Visit(entry);
    // Entries come in archive order: what lies before this one's end is done.
    if (!entry.stored.empty()) {
      image.Release(
          static_cast<std::size_t>(entry.stored.data() + entry.stored.size() - archive.data()));
    }
  }
  if (setup_.show_progress) setup_.console->ClearStatus();
  if (listing()) {
    setup_.console->Listing(TotalLine(archive_path_, counts_.sounds_listed,
                                      counts_.audio_bytes_listed, counts_.seconds_listed));
  }
  return counts_;
}

// "[12/345] sound/x/name.wav"; without a central directory the total is unknown.
void EntryExtractor::ShowStatus(std::size_t done, std::size_t total, std::string_view name) const {
  std::string line = "[";
  line += std::to_string(done);
  if (total > 0) {
    line += '/';
    line += std::to_string(total);
  }
  line += "] ";
  line += name;
  setup_.console->Status(line);
}

void EntryExtractor::Visit(const ArchiveEntry& entry) {
  if (!MatchesAnyPattern(setup_.includes, entry.name)) return;
  if (entry.problem != EntryProblem::kNone) {
    ReportProblem(entry);
    return;
  }
  const EntryData data = ReadEntryData(entry, &inflated_);
  if (data.fault != EntryDataFault::kNone) {
    ReportDataFault(entry, data.fault);
    return;
  }
  if (!StartsWithSoundMarker(data.bytes)) return;
  NameVerdict verdict = CheckEntryName(entry.name, PlatformNameRules());
  if (verdict != NameVerdict::kSafe) {
    ++counts_.unsafe_names;
    // Writing passes these over without a word; a listing says why.
    if (listing()) {
      setup_.console->Listing(PassedOverLine(
          entry.name, "unsafe name (" + std::string(DescribeVerdict(verdict)) + ")"));
    }
    return;
  }
  if (listing()) {
    ListSound(entry, data.bytes);
  } else {
    WriteSound(entry, data.bytes);
  }
}

void EntryExtractor::ListSound(const ArchiveEntry& entry, ByteSpan data) {
  const SoundFile file = ComposeSoundFile(data);
  if (file.fault == SoundFileFault::kShorterThanHeader) {
    PassOver(entry.name, &counts_.damaged, Describe(file, data.size()));
    return;
  }
  ++counts_.sounds_listed;
  counts_.audio_bytes_listed += file.audio.size();
  const double seconds = AudioSeconds(file.fields.channel_count, file.audio.size());
  if (seconds > 0) counts_.seconds_listed += seconds;
  setup_.console->Listing(SoundLine(OutputName(entry.name), file.fields.channel_count,
                                    file.fields.sample_rate, file.audio.size()));
}

void EntryExtractor::WriteSound(const ArchiveEntry& entry, ByteSpan data) {
  const std::uint32_t crc = Crc32(data);
  if (crc != entry.crc32) {
    ++counts_.crc_mismatches;
    reporter_.Report(entry.name, "CRC-32 mismatch (recorded " + Hex32(entry.crc32) + ", computed " +
                                     Hex32(crc) + "); written anyway");
  }
  std::string_view directory = EntryDirectory(entry.name);
  if (directory != last_directory_) {
    last_directory_ = directory;
    // A level that cannot be made shows when the file below it is written.
    MakeDirectoryChain(*setup_.disk, setup_.output_root, directory);
  }
  const std::string path = JoinPath(setup_.output_root, OutputName(entry.name));
  const SoundWrite write = WriteSoundEntry(data, path, *setup_.disk, reporter_, entry.name);
  switch (write.outcome) {
    case SoundWriteOutcome::kShorterThanHeader:
      ++counts_.damaged;
      return;
    case SoundWriteOutcome::kNotWritten:
      ++counts_.write_failures;
      return;
    case SoundWriteOutcome::kWritten:
      ++counts_.sound_files_written;
      counts_.bytes_written += write.bytes;
      if (write.audio_cut_short) ++counts_.damaged;
      return;
  }
}

void EntryExtractor::ReportDirectory(DirectoryState state) {
  constexpr std::string_view kFallback = "; reading the local headers from the start";
  std::string_view why;
  switch (state) {
    case DirectoryState::kFound:
      return;
    case DirectoryState::kMissing:
      why = "no central directory";
      break;
    case DirectoryState::kDamaged:
      why = "central directory damaged";
      break;
  }
  reporter_.Report(std::string(why) + std::string(kFallback));
}

void EntryExtractor::ReportProblem(const ArchiveEntry& entry) {
  std::string_view what;
  switch (entry.problem) {
    case EntryProblem::kNone:
      return;
    case EntryProblem::kTruncated:
      what = "entry reaches past the end of the archive";
      break;
    case EntryProblem::kBadLocalHeader:
      what = "the central directory points at no local header";
      break;
    case EntryProblem::kLocalHeaderMismatch:
      what = "local header disagrees with the central directory";
      break;
    case EntryProblem::kDescriptorNotFound:
      what = "sizes left to a data descriptor that cannot be found";
      break;
    case EntryProblem::kZip64FieldMissing:
      what = "size or offset left to a ZIP64 field that is not there";
      break;
    case EntryProblem::kOverlap:
      what = "overlaps an earlier entry";
      break;
    case EntryProblem::kEncrypted:
      PassOver(entry.name, &counts_.unsupported, "encrypted entries are not supported");
      return;
  }
  PassOver(entry.name, &counts_.damaged,
           "at offset " + std::to_string(entry.local_offset) + ": " + std::string(what));
}

void EntryExtractor::ReportDataFault(const ArchiveEntry& entry, EntryDataFault fault) {
  switch (fault) {
    case EntryDataFault::kNone:
      return;
    case EntryDataFault::kUnsupportedMethod:
      PassOver(entry.name, &counts_.unsupported,
               "compression method " + std::to_string(entry.method) + " is not supported");
      return;
    case EntryDataFault::kImpossibleSize:
      PassOver(entry.name, &counts_.damaged,
               "claims " + std::to_string(entry.uncompressed_size) + " bytes from " +
                   std::to_string(entry.stored.size()) +
                   " compressed ones, more than deflate can give");
      return;
    case EntryDataFault::kDamaged:
      PassOver(entry.name, &counts_.damaged, "compressed data are damaged");
      return;
  }
}

void EntryExtractor::PassOver(std::string_view name, std::uint64_t* counter,
                              const std::string& reason) {
  ++*counter;
  if (listing()) {
    setup_.console->Listing(PassedOverLine(name.empty() ? "-" : name, reason));
  } else {
    reporter_.Report(name, reason + "; passed over");
  }
}

}  // namespace zarvok
