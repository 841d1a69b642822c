// zarvok: turns the sound entries of .iwd archives into WAVE files beside the
// executable.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "driver/aligned_listing.h"
#include "driver/base_directory.h"
#include "driver/command_line.h"
#include "driver/standard_output_disk.h"
#include "driver/start_help.h"
#include "driver/texts_on_standard_error.h"
#include "extract/convert_files.h"
#include "extract/directory_chain.h"
#include "extract/extract_archive.h"
#include "platform/console.h"
#include "platform/directory_listing.h"
#include "platform/disk_interface.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/standard_io.h"
#include "util/path.h"
#include "words/fault_words.h"
#include "words/reporter.h"

namespace {

using namespace zarvok;

constexpr int kExitStatusSuccess = 0;
constexpr int kExitStatusProblems = 1;  // the run went to its end, with something amiss
constexpr int kExitStatusNotZipOrUsage = 64;
constexpr int kExitStatusCannotCreate = 73;
constexpr unsigned kLeastAllocatorPools = 16;
constexpr const char* kVersionText = "zarvok " ZARVOK_VERSION "\n";

// Ends the run; standard output or error that could not be written is a
// problem too.
[[noreturn]] void ExitWith(Console& console, int status) {
  const std::string lost = console.FinishOutput();
  if (!lost.empty()) {
    Reporter(console, {}).Report("cannot write to standard output: " + lost);
    if (status == kExitStatusSuccess) status = kExitStatusProblems;
  }
  if (console.ErrorOutputLost() && status == kExitStatusSuccess) status = kExitStatusProblems;
  std::exit(status);
}

// Reports the -i patterns that matched no entry of the whole run (`matches`,
// summed over its archives); an -x pattern that left nothing out is no problem.
bool ReportUnmatchedPatterns(Console& console, const EntryFilter& filter,
                             const PatternMatches& matches) {
  const std::vector<std::string> unmatched = filter.UnmatchedIncludes(matches);
  for (const std::string& pattern : unmatched) {
    Reporter(console, {}).Report("no entry matched '" + pattern + "'");
  }
  return !unmatched.empty();
}

// The archives of a run that were read through, and their counts summed.
struct RunTotal {
  std::uint64_t archives = 0;
  ExtractionCounts counts;

  void Add(const ArchiveResult& result) {
    if (result.outcome != ArchiveOutcome::kExtracted) return;
    ++archives;
    counts += result.counts;
  }
};

// One archive of the run, a directory that held none, or a file in a
// directory that is not read.
struct Archive {
  std::string path;
  bool empty_directory = false;
  bool not_regular = false;  // a file in a directory that is not read
  // Its place among the paths that may be entry names, or npos.
  std::size_t entry_like = std::string::npos;
};

// The paths that may be entry names given as archives (the unzip habit):
// not "-", no .iwd, no directory's. Each archive learns its place there.
std::vector<std::string> EntryLikePaths(std::vector<Archive>* archives) {
  std::vector<std::string> paths;
  for (Archive& archive : *archives) {
    const std::string& path = archive.path;
    std::string end = path.substr(path.size() - std::min<std::size_t>(path.size(), 4));
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool iwd = end == ".iwd";
    if (archive.empty_directory || path == kStandardInputPath || iwd) continue;
    archive.entry_like = paths.size();
    std::string pattern = path;
    // Entry names separate folders with '/'.
    if (kWindowsFileNames) std::replace(pattern.begin(), pattern.end(), '\\', '/');
    paths.push_back(pattern);
  }
  return paths;
}

// The hint for an archive that is an entry name of an archive read before it.
std::string SingleEntryHint(const Archive& archive, const std::vector<std::string>& entry_like,
                            const PatternMatches& named) {
  if (archive.entry_like == std::string::npos || named.Of(archive.entry_like) == 0) return {};
  return SingleEntryHintWords(entry_like[archive.entry_like]);
}

// Each path as the archives it stands for: a directory for the .iwd files
// directly in it, in name order; "-" for standard input. A path named on its
// own is read whatever it is (a FIFO, a device: a stream).
std::vector<Archive> ArchivesOf(const std::vector<std::string>& paths, DiskInterface& disk) {
  std::vector<Archive> archives;
  for (const std::string& path : paths) {
    if (path == kStandardInputPath || !disk.IsDirectory(path)) {
      archives.push_back({path});
      continue;
    }
    const std::vector<DirectoryArchive> found = ArchivesInDirectory(path);
    if (found.empty()) archives.push_back({path, true});
    for (const DirectoryArchive& archive : found) {
      archives.push_back({archive.path, false, !archive.regular});
    }
  }
  return archives;
}

// The inputs of -c: a file stands for itself, written under its name; a
// folder for the files below it, each under its path relative to the folder.
std::vector<ConvertInput> ConvertInputsOf(const std::vector<std::string>& paths,
                                          DiskInterface& disk) {
  std::vector<ConvertInput> inputs;
  for (const std::string& path : paths) {
    if (path == kStandardInputPath || !disk.IsDirectory(path)) {
      inputs.push_back({path, std::string(FileNamePart(path))});
      continue;
    }
    for (std::string& below : FilesBelow(path)) {
      inputs.push_back({JoinPath(path, below), std::move(below)});
    }
  }
  return inputs;
}

// A directory given for its archives that holds none is a problem: the user
// asked for them. So is a file in it that is no regular file, which might
// never end or never begin.
bool ReportPassedOver(Console& console, const Archive& archive) {
  if (archive.empty_directory) {
    Reporter(console, archive.path).Report("is a directory that holds no .iwd file; nothing done");
    return true;
  }
  if (archive.not_regular) {
    Reporter(console, archive.path).Report("not a regular file; skipped");
    return true;
  }
  return false;
}

// A file that is not a ZIP archive ends the run: the user learns which of the
// later arguments it left alone.
void ReportNotProcessed(Console& console, std::span<const Archive> left) {
  if (left.empty()) return;
  std::string names;
  for (const Archive& archive : left) {
    if (!names.empty()) names += ", ";
    names += ShownArchivePath(archive.path);
  }
  Reporter(console, {}).Report("not processed: " + names);
}

// Where the files of an extraction go, for the summary: "below out/"; the
// current directory is "./".
std::string Destination(const ExtractionSetup& setup, bool to_stdout) {
  if (to_stdout) return "to standard output";
  const std::string& root = setup.output_root;
  if (root.empty()) return std::string("below .") + kPathSeparator;
  std::string destination = "below " + root;
  if (root.back() != '/' && root.back() != kPathSeparator) destination += kPathSeparator;
  return destination;
}

// The archives, one after another, as the tool has always done it.
[[noreturn]] void Extract(std::vector<Archive> archives, ExtractionSetup setup, bool to_stdout) {
  const std::vector<std::string> entry_like = EntryLikePaths(&archives);
  setup.entry_like_paths = &entry_like;
  Console& console = *setup.console;
  if (!setup.quiet) console.Progress("Working");
  setup.show_progress = !setup.quiet && StandardErrorIsTerminal();
  bool problems = false;
  PatternMatches matches;
  RunTotal total;
  for (auto archive = archives.begin(); archive != archives.end(); ++archive) {
    if (ReportPassedOver(console, *archive)) {
      problems = true;
      continue;
    }
    const std::string_view shown = ShownArchivePath(archive->path);
    if (!setup.quiet) console.Progress("\n\nOnto " + std::string(shown));
    setup.single_entry_hint = SingleEntryHint(*archive, entry_like, total.counts.named_paths);
    ArchiveResult result = ExtractArchive(archive->path, setup);
    if (result.outcome == ArchiveOutcome::kNotZipArchive) {
      ReportNotProcessed(console, {archive + 1, archives.end()});
      ExitWith(console, kExitStatusNotZipOrUsage);
    }
    problems =
        problems || result.outcome != ArchiveOutcome::kExtracted || result.counts.HasProblems();
    matches += result.counts.patterns;
    if (!setup.quiet && result.outcome == ArchiveOutcome::kExtracted) {
      Reporter(console, shown).Summary(result.counts, Destination(setup, to_stdout));
    }
    total.Add(result);
  }
  if (!setup.quiet && total.archives > 1) {
    Reporter(console, {}).RunSummary(total.archives, total.counts, Destination(setup, to_stdout));
  }
  problems = ReportUnmatchedPatterns(console, *setup.filter, matches) || problems;
  console.Message("Done!", "Zarvok", MessageStyle::kPlain);
  ExitWith(console, problems ? kExitStatusProblems : kExitStatusSuccess);
}

// A file that is not a ZIP archive does not end a listing or a test: the
// others are still read, and the status says what was met.
[[noreturn]] void ListOrTest(std::vector<Archive> archives, ExtractionSetup setup,
                             ExtractionMode mode) {
  Console& console = *setup.console;
  const std::vector<std::string> entry_like = EntryLikePaths(&archives);
  setup.entry_like_paths = &entry_like;
  setup.mode = mode;
  // A test reads every byte, as long as an extraction; a listing is quick.
  setup.show_progress = mode == ExtractionMode::kTest && !setup.quiet && StandardErrorIsTerminal();
  bool problems = false;
  bool not_zip = false;
  PatternMatches matches;
  RunTotal total;
  for (const Archive& archive : archives) {
    if (ReportPassedOver(console, archive)) {
      problems = true;
      continue;
    }
    setup.single_entry_hint = SingleEntryHint(archive, entry_like, total.counts.named_paths);
    ArchiveResult result = ExtractArchive(archive.path, setup);
    not_zip = not_zip || result.outcome == ArchiveOutcome::kNotZipArchive;
    if (mode == ExtractionMode::kTest && !setup.quiet &&
        result.outcome == ArchiveOutcome::kExtracted) {
      Reporter(console, ShownArchivePath(archive.path)).TestSummary(result.counts);
    }
    problems =
        problems || result.outcome != ArchiveOutcome::kExtracted || result.counts.HasProblems();
    matches += result.counts.patterns;
    total.Add(result);
  }
  if (mode == ExtractionMode::kTest && !setup.quiet && total.archives > 1) {
    Reporter(console, {}).RunTestSummary(total.archives, total.counts);
  }
  problems = ReportUnmatchedPatterns(console, *setup.filter, matches) || problems;
  int status = problems ? kExitStatusProblems : kExitStatusSuccess;
  if (not_zip) status = kExitStatusNotZipOrUsage;
  ExitWith(console, status);
}

// "-": a terminal holds no archive, and a run never waits for one to be typed.
std::unique_ptr<FileImage> LoadPipedInput(ByteSpan signature, Status* status) {
  if (StandardInputIsTerminal()) {
    *status = Status::Failed("it is a terminal, with nothing piped in");
    return nullptr;
  }
  return LoadStandardInput(signature, status);
}

[[noreturn]] void UsageError(Console& console, const std::string& what) {
  // A line that asks "did you mean ...?" has its hint already.
  Reporter(console, {}).Report(what.ends_with('?') ? what : what + "; see 'zarvok --help'");
  ExitWith(console, kExitStatusNotZipOrUsage);
}

// Linux tools write into the current directory; on Windows the sounds go
// beside zarvok.exe, which is what dropping archives onto it needs.
std::string DefaultOutputRoot() {
  return kOutputBesideExecutable ? BaseDirectoryOf(ExecutablePath(), kPathSeparator)
                                 : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  const CommandLine line = ParseCommandLine(arguments);
  // With -O standard output holds the sound bytes and nothing else.
  TextsOnStandardError texts_on_stderr(StandardConsole());
  AlignedListing aligned(StandardConsole());
  // People read a listing on a terminal; scripts read its tabs elsewhere.
  const bool columns = line.mode == RunMode::kList && !line.json && StandardOutputIsTerminal();
  Console& console = line.to_stdout ? texts_on_stderr : columns ? aligned : StandardConsole();
  if (!line.error.empty()) UsageError(console, line.error);
  if (line.mode == RunMode::kHelp || line.mode == RunMode::kVersion) {
    console.Progress(line.mode == RunMode::kHelp ? UsageText() : kVersionText);
    ExitWith(console, kExitStatusSuccess);
  }
  // A listing's or a test's lines are what it makes; its texts go to
  // standard error. Sound bytes (-O) end the run the same way.
  if (line.mode == RunMode::kList || line.mode == RunMode::kTest) console.EndWhenOutputClosed();
  if (line.no_wait) SetMessageBoxesWait(false);
  if (line.quiet) SetMessageBlocksQuiet(true);
  if (line.paths.empty()) {
    if (line.mode == RunMode::kExtract && !line.quiet) console.Progress("Working");
    ExplainWhenStartedAlone(console, arguments.empty(), OwnsItsConsole());
    UsageError(console,
               line.mode == RunMode::kConvert ? "no sound entry given" : "no archive given");
  }

  if (line.to_stdout) {
    // Sound bytes would garble a terminal and could send it control sequences.
    if (StandardOutputIsTerminal()) {
      UsageError(console, "option '--to-stdout' writes sound bytes: send them to a file or a pipe");
    }
    SetStandardOutputBinary();
  }

  const EntryFilter filter(line.includes, line.excludes);
  StandardOutputDisk stdout_disk(RealDisk());
  ExtractionSetup setup;
  setup.disk = line.to_stdout ? &stdout_disk : &RealDisk();
  setup.load_standard_input = LoadPipedInput;
  setup.console = &console;
  setup.filter = &filter;
  setup.quiet = line.quiet;
  setup.pcm = line.pcm;
  setup.verbose = line.verbose;
  setup.json = line.json;
  setup.zone = UtcOffsetAt;
  setup.room_for_open_files = RoomForOpenFiles;
  switch (line.overwrite) {
    case OverwritePolicy::kReplace:
      setup.existing = ExistingFile::kReplace;
      break;
    case OverwritePolicy::kKeep:
      setup.existing = ExistingFile::kKeep;
      break;
    case OverwritePolicy::kUpdate:
      setup.existing = ExistingFile::kUpdate;
      break;
  }
  setup.jobs = line.jobs ? *line.jobs : std::max(1U, std::thread::hardware_concurrency());
  // Jobs beyond the cores share pools; up to them each has its own, as before.
  LimitAllocatorPools(std::max(kLeastAllocatorPools, std::thread::hardware_concurrency()));
  // One file after another on one stream: one worker writes them, in
  // archive order, whatever -j says.
  if (line.to_stdout) {
    setup.jobs = 1;
    setup.files_in_archive_order = true;
  }
  if (line.output_directory && line.mode != RunMode::kList && line.mode != RunMode::kTest) {
    Status made = MakeOutputDirectory(*line.output_directory, *setup.disk);
    if (!made.ok()) {
      Reporter(console, {}).Report(OutputDirectoryFailureWords(*line.output_directory, made));
      ExitWith(console, kExitStatusCannotCreate);
    }
    setup.output_root = *line.output_directory;
  } else {
    setup.output_root = DefaultOutputRoot();
  }

  const std::vector<std::string> paths = ExpandWildcards(line.paths);
  // No entry ever writes over an archive or an input of this run, unless
  // asked to replace each input by its converted file.
  if (!line.in_place) {
    for (const std::string& path : paths) setup.disk->Protect(path);
  }
  const std::vector<Archive> archives =
      line.mode == RunMode::kConvert ? std::vector<Archive>() : ArchivesOf(paths, *setup.disk);
  for (const Archive& archive : archives) setup.disk->Protect(archive.path);
  switch (line.mode) {
    case RunMode::kList:
      ListOrTest(archives, setup, ExtractionMode::kList);
    case RunMode::kTest:
      ListOrTest(archives, setup, ExtractionMode::kTest);
    case RunMode::kConvert: {
      ConvertSetup convert;
      convert.output_root = setup.output_root;
      convert.pcm = setup.pcm;
      convert.verbose = line.verbose;
      convert.to_stdout = line.to_stdout;
      convert.disk = setup.disk;
      convert.console = &console;
      convert.existing = setup.existing;
      convert.load_standard_input = LoadPipedInput;
      convert.in_place = line.in_place;
      const ConvertCounts counts = ConvertFiles(ConvertInputsOf(paths, *setup.disk), convert);
      ExitWith(console, counts.failed == 0 ? kExitStatusSuccess : kExitStatusProblems);
    }
    case RunMode::kExtract:
    case RunMode::kHelp:
    case RunMode::kVersion:
      break;
  }
  Extract(archives, setup, line.to_stdout);
}
