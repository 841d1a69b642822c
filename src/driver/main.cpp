// zarvok: turns the sound entries of .iwd archives into WAVE files beside the
// executable.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/base_directory.h"
#include "driver/command_line.h"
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
constexpr int kExitStatusFinished = 1;  // after extracting, whatever happened
constexpr int kExitStatusNotZipOrUsage = 64;
constexpr int kExitStatusCannotCreate = 73;
constexpr const char* kVersionText = "zarvok " ZARVOK_VERSION "\n";

[[noreturn]] void ExitWith(int status) { std::exit(status); }

// The archives, one after another, as the tool has always done it.
[[noreturn]] void Extract(const std::vector<std::string>& archives, ExtractionSetup setup) {
  Console& console = *setup.console;
  console.Progress("Working");
  // Progress and the summary are for someone watching a terminal.
  const bool watched = StandardErrorIsTerminal();
  setup.show_progress = watched;
  for (const std::string& archive : archives) {
    console.Progress("\n\nOnto " + archive);
    ArchiveResult result = ExtractArchive(archive, setup);
    if (result.outcome == ArchiveOutcome::kNotZipArchive) ExitWith(kExitStatusNotZipOrUsage);
    if (watched && result.outcome == ArchiveOutcome::kExtracted) {
      Reporter(console, archive).Summary(result.counts);
    }
  }
  if (!archives.empty()) console.Message("Done!", "Zarvok", MessageStyle::kPlain);
  ExitWith(kExitStatusFinished);
}

[[noreturn]] void List(const std::vector<std::string>& archives, ExtractionSetup setup) {
  setup.mode = ExtractionMode::kList;
  bool all_read = true;
  for (const std::string& archive : archives) {
    all_read = ExtractArchive(archive, setup).outcome == ArchiveOutcome::kExtracted && all_read;
  }
  std::fflush(stdout);
  ExitWith(all_read ? kExitStatusSuccess : kExitStatusFinished);
}

}  // namespace

int main(int argc, char** argv) {
  Console& console = StandardConsole();
  const CommandLine line = ParseCommandLine(CommandLineArguments(argc, argv));
  if (!line.error.empty()) {
    Reporter(console, {}).Report(line.error + "; see 'zarvok --help'");
    ExitWith(kExitStatusNotZipOrUsage);
  }
  if (line.mode == RunMode::kHelp || line.mode == RunMode::kVersion) {
    std::fputs(line.mode == RunMode::kHelp ? UsageText() : kVersionText, stdout);
    ExitWith(kExitStatusSuccess);
  }
  if (line.no_wait) SetMessageBoxesWait(false);

  ExtractionSetup setup;
  setup.disk = &RealDisk();
  setup.console = &console;
  setup.includes = line.includes;
  if (line.output_directory && line.mode != RunMode::kList) {
    DiskStatus made = MakeOutputDirectory(*line.output_directory, *setup.disk);
    if (!made.ok) {
      Reporter(console, {})
          .Report("cannot create the output directory " + *line.output_directory + ": " +
                  made.error);
      ExitWith(kExitStatusCannotCreate);
    }
    setup.output_root = *line.output_directory;
  } else {
    setup.output_root = BaseDirectoryOf(ExecutablePath(), kPathSeparator);
  }

  const std::vector<std::string> paths = ExpandWildcards(line.paths);
  switch (line.mode) {
    case RunMode::kList:
      List(paths, setup);
    case RunMode::kConvert: {
      ConvertCounts counts = ConvertFiles(paths, setup.output_root, *setup.disk, console);
      ExitWith(counts.failed == 0 ? kExitStatusSuccess : kExitStatusFinished);
    }
    case RunMode::kExtract:
    case RunMode::kHelp:
    case RunMode::kVersion:
      break;
  }
  Extract(paths, setup);
}
