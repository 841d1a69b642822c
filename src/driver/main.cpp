// zarvok: turns the sound entries of .iwd archives into WAVE files beside the
// executable.
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/extract_archive.h"
#include "driver/base_directory.h"
#include "platform/console.h"
#include "platform/disk_interface.h"
#include "platform/path_conventions.h"
#include "platform/process.h"

namespace {

constexpr int kExitStatusFinished = 1;
constexpr int kExitStatusNotZip = 64;

}  // namespace

int main(int argc, char** argv) {
  using namespace zarvok;
  Console& console = StandardConsole();
  console.Progress("Working");

  ExtractionSetup setup;
  setup.output_root = BaseDirectoryOf(ExecutablePath(), kPathSeparator);
  setup.disk = &RealDisk();
  setup.console = &console;

  std::vector<std::string> archives = ArchiveArguments(argc, argv);
  for (const std::string& archive : archives) {
    console.Progress("\n\nOnto " + archive);
    if (ExtractArchive(archive, setup).outcome == ArchiveOutcome::kNotZipArchive) {
      std::exit(kExitStatusNotZip);
    }
  }
  if (!archives.empty()) {
    console.Message("Done!", "Zarvok", MessageStyle::kPlain);
  }
  std::exit(kExitStatusFinished);
}
