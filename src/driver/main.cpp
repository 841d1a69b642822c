// zarvok: turns the sound entries of .iwd archives into WAVE files beside the
// executable.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "driver/base_directory.h"
#include "driver/command_line.h"
#include "driver/standard_output_disk.h"
#include "driver/start_help.h"
#include "driver/texts_on_standard_error.h"
#include "extract/convert_files.h"
#include "extract/directory_chain.h"
#include "extract/extract_archive.h"
#include "extract/reporter.h"
#include "platform/console.h"
#include "platform/directory_listing.h"
#include "platform/disk_interface.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/standard_io.h"
#include "util/path.h"

namespace {

using namespace zarvok;

constexpr int kExitStatusSuccess = 0;
constexpr int kExitStatusProblems = 1;  // the run went to its end, with something amiss
constexpr int kExitStatusNotZipOrUsage = 64;
constexpr int kExitStatusCannotCreate = 73;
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

// One archive of the run, or a directory that held none.
struct Archive {
  std::string path;
  bool empty_directory = false;
};

// Each path as the archives it stands for: a directory for the .iwd files
// directly in it, in name order; "-" for standard input.
std::vector<Archive> ArchivesOf(const std::vector<std::string>& paths, DiskInterface& disk) {
  std::vector<Archive> archives;
  for (const std::string& path : paths) {
    if (path == kStandardInputPath || !disk.IsDirectory(path)) {
      archives.push_back({path});
      continue;
    }
    const std::vector<std::string> found = ArchivesInDirectory(path);
    if (found.empty()) archives.push_back({path, true});
    for (const std::string& archive : found) archives.push_back({archive});
  }
  return archives;
}

// A directory given for its archives that holds none is a problem: the user
// asked for them.
bool ReportEmptyDirectory(Console& console, const Archive& archive) {
  if (!archive.empty_directory) return false;
  Reporter(console, archive.path).Report("is a directory that holds no .iwd file; nothing done");
  return true;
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
[[noreturn]] void Extract(const std::vector<Archive>& archives, ExtractionSetup setup,
                          bool to_stdout) {
  Console& console = *setup.console;
  if (!setup.quiet) console.Progress("Working");
  setup.show_progress = !setup.quiet && StandardErrorIsTerminal();
  bool problems = false;
  PatternMatches matches;
  for (auto archive = archives.begin(); archive != archives.end(); ++archive) {
    if (ReportEmptyDirectory(console, *archive)) {
      problems = true;
      continue;
    }
    const std::string_view shown = ShownArchivePath(archive->path);
    if (!setup.quiet) console.Progress("\n\nOnto " + std::string(shown));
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
  }
  problems = ReportUnmatchedPatterns(console, *setup.filter, matches) || problems;
  console.Message("Done!", "Zarvok", MessageStyle::kPlain);
  ExitWith(console, problems ? kExitStatusProblems : kExitStatusSuccess);
}

// A file that is not a ZIP archive does not end a listing or a test: the
// others are still read, and the status says what was met.
[[noreturn]] void ListOrTest(const std::vector<Archive>& archives, ExtractionSetup setup,
                             ExtractionMode mode) {
  Console& console = *setup.console;
  setup.mode = mode;
  // A test reads every byte, as long as an extraction; a listing is quick.
  setup.show_progress = mode == ExtractionMode::kTest && !setup.quiet && StandardErrorIsTerminal();
  bool problems = false;
  bool not_zip = false;
  PatternMatches matches;
  for (const Archive& archive : archives) {
    if (ReportEmptyDirectory(console, archive)) {
      problems = true;
      continue;
    }
    ArchiveResult result = ExtractArchive(archive.path, setup);
    not_zip = not_zip || result.outcome == ArchiveOutcome::kNotZipArchive;
    if (mode == ExtractionMode::kTest && !setup.quiet &&
        result.outcome == ArchiveOutcome::kExtracted) {
      Reporter(console, ShownArchivePath(archive.path)).TestSummary(result.counts);
    }
    problems =
        problems || result.outcome != ArchiveOutcome::kExtracted || result.counts.HasProblems();
    matches += result.counts.patterns;
  }
  problems = ReportUnmatchedPatterns(console, *setup.filter, matches) || problems;
  int status = problems ? kExitStatusProblems : kExitStatusSuccess;
  if (not_zip) status = kExitStatusNotZipOrUsage;
  ExitWith(console, status);
}

// "-": a terminal holds no archive, and a run never waits for one to be typed.
std::unique_ptr<FileImage> LoadPipedInput(ByteSpan signature, DiskStatus* status) {
  if (StandardInputIsTerminal()) {
    *status = DiskStatus::Failed("it is a terminal, with nothing piped in");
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
  Console& console = line.to_stdout ? texts_on_stderr : StandardConsole();
  if (!line.error.empty()) UsageError(console, line.error);
  if (line.mode == RunMode::kHelp || line.mode == RunMode::kVersion) {
    console.Progress(line.mode == RunMode::kHelp ? UsageText() : kVersionText);
    ExitWith(console, kExitStatusSuccess);
  }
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
  // One file after another on one stream: one worker writes them, in
  // archive order, whatever -j says.
  if (line.to_stdout) {
    setup.jobs = 1;
    setup.files_in_archive_order = true;
  }
  if (line.output_directory && line.mode != RunMode::kList && line.mode != RunMode::kTest) {
    DiskStatus made = MakeOutputDirectory(*line.output_directory, *setup.disk);
    if (!made.ok) {
      Reporter(console, {})
          .Report("cannot create the output directory " + *line.output_directory + ": " +
                  made.error);
      ExitWith(console, kExitStatusCannotCreate);
    }
    setup.output_root = *line.output_directory;
  } else {
    setup.output_root = DefaultOutputRoot();
  }

  const std::vector<std::string> paths = ExpandWildcards(line.paths);
  // No entry ever writes over an archive or an input of this run.
  for (const std::string& path : paths) setup.disk->Protect(path);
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
      convert.to_stdout = line.to_stdout;
      convert.disk = setup.disk;
      convert.console = &console;
      convert.existing = setup.existing;
      convert.load_standard_input = LoadPipedInput;
      const ConvertCounts counts = ConvertFiles(paths, convert);
      ExitWith(console, counts.failed == 0 ? kExitStatusSuccess : kExitStatusProblems);
    }
    case RunMode::kExtract:
    case RunMode::kHelp:
    case RunMode::kVersion:
      break;
  }
  Extract(archives, setup, line.to_stdout);
}
