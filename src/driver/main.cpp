// zarvok: turns the sound entries of .iwd archives into WAVE files beside the
// executable.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "driver/base_directory.h"
#include "driver/command_line.h"
#include "driver/start_help.h"
#include "extract/convert_files.h"
#include "extract/directory_chain.h"
#include "extract/extract_archive.h"
#include "extract/reporter.h"
#include "platform/console.h"
#include "platform/disk_interface.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "util/path.h"

namespace {

using namespace zarvok;

constexpr int kExitStatusSuccess = 0;
constexpr int kExitStatusProblems = 1;  // the run went to its end, with something amiss
constexpr int kExitStatusNotZipOrUsage = 64;
constexpr int kExitStatusCannotCreate = 73;
constexpr const char* kVersionText = "zarvok " ZARVOK_VERSION "\n";

// Ends the run; standard output that could not be written is a problem too.
[[noreturn]] void ExitWith(Console& console, int status) {
  const std::string lost = console.FinishOutput();
  if (!lost.empty()) {
    Reporter(console, {}).Report("cannot write to standard output: " + lost);
    if (status == kExitStatusSuccess) status = kExitStatusProblems;
  }
  std::exit(status);
}

// Reports the -i and -x patterns that matched no entry of the whole run.
bool ReportUnmatchedPatterns(Console& console, const EntryFilter& filter) {
  const std::vector<std::string> unmatched = filter.Unmatched();
  for (const std::string& pattern : unmatched) {
    Reporter(console, {}).Report("no entry matched '" + pattern + "'");
  }
  return !unmatched.empty();
}

// The archives, one after another, as the tool has always done it.
[[noreturn]] void Extract(const std::vector<std::string>& archives, ExtractionSetup setup) {
  Console& console = *setup.console;
  if (!setup.quiet) console.Progress("Working");
  setup.show_progress = !setup.quiet && StandardErrorIsTerminal();
  bool problems = false;
  for (const std::string& archive : archives) {
    if (!setup.quiet) console.Progress("\n\nOnto " + archive);
    ArchiveResult result = ExtractArchive(archive, setup);
    if (result.outcome == ArchiveOutcome::kNotZipArchive) {
      ExitWith(console, kExitStatusNotZipOrUsage);
    }
    problems =
        problems || result.outcome != ArchiveOutcome::kExtracted || result.counts.HasProblems();
    if (!setup.quiet && result.outcome == ArchiveOutcome::kExtracted) {
      Reporter(console, archive).Summary(result.counts);
    }
  }
  problems = ReportUnmatchedPatterns(console, *setup.filter) || problems;
  console.Message("Done!", "Zarvok", MessageStyle::kPlain);
  ExitWith(console, problems ? kExitStatusProblems : kExitStatusSuccess);
}

// A file that is not a ZIP archive does not end a listing or a test: the
// others are still read, and the status says what was met.
[[noreturn]] void ListOrTest(const std::vector<std::string>& archives, ExtractionSetup setup,
                             ExtractionMode mode) {
  Console& console = *setup.console;
  setup.mode = mode;
  // A test reads every byte, as long as an extraction; a listing is quick.
  setup.show_progress = mode == ExtractionMode::kTest && !setup.quiet && StandardErrorIsTerminal();
  bool problems = false;
  bool not_zip = false;
  for (const std::string& archive : archives) {
    ArchiveResult result = ExtractArchive(archive, setup);
    not_zip = not_zip || result.outcome == ArchiveOutcome::kNotZipArchive;
    if (mode == ExtractionMode::kTest && !setup.quiet &&
        result.outcome == ArchiveOutcome::kExtracted) {
      Reporter(console, archive).TestSummary(result.counts);
    }
    problems =
        problems || result.outcome != ArchiveOutcome::kExtracted || result.counts.HasProblems();
  }
  problems = ReportUnmatchedPatterns(console, *setup.filter) || problems;
  int status = problems ? kExitStatusProblems : kExitStatusSuccess;
  if (not_zip) status = kExitStatusNotZipOrUsage;
  ExitWith(console, status);
}

[[noreturn]] void UsageError(Console& console, const std::string& what) {
  Reporter(console, {}).Report(what + "; see 'zarvok --help'");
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
  Console& console = StandardConsole();
  const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  const CommandLine line = ParseCommandLine(arguments);
  if (!line.error.empty()) UsageError(console, line.error);
  if (line.mode == RunMode::kHelp || line.mode == RunMode::kVersion) {
    console.Progress(line.mode == RunMode::kHelp ? UsageText() : kVersionText);
    ExitWith(console, kExitStatusSuccess);
  }
  if (line.no_wait) SetMessageBoxesWait(false);
  if (line.paths.empty()) {
    if (line.mode == RunMode::kExtract && !line.quiet) console.Progress("Working");
    ExplainWhenStartedAlone(console, arguments.empty(), OwnsItsConsole());
    UsageError(console,
               line.mode == RunMode::kConvert ? "no sound entry given" : "no archive given");
  }

  EntryFilter filter(line.includes, line.excludes);
  ExtractionSetup setup;
  setup.disk = &RealDisk();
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
  switch (line.mode) {
    case RunMode::kList:
      ListOrTest(paths, setup, ExtractionMode::kList);
    case RunMode::kTest:
      ListOrTest(paths, setup, ExtractionMode::kTest);
    case RunMode::kConvert: {
      ConvertCounts counts =
          ConvertFiles(paths, setup.output_root, setup.pcm, *setup.disk, console, setup.existing);
      ExitWith(console, counts.failed == 0 ? kExitStatusSuccess : kExitStatusProblems);
    }
    case RunMode::kExtract:
    case RunMode::kHelp:
    case RunMode::kVersion:
      break;
  }
  Extract(paths, setup);
}
