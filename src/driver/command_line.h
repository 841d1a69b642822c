// The options, anywhere among the paths, and what they ask for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/path.h"

namespace zarvok {

enum class RunMode {
  kExtract,  // the default: the paths are archives
  kList,     // -l: list the sound entries, write nothing
  kConvert,  // -c: the paths are sound entries taken out of an archive already
  kTest,     // -t: read every sound entry as extraction would, write nothing
  kHelp,
  kVersion,
};

// What happens when an output file exists already.
enum class OverwritePolicy {
  kReplace,  // the default: the entry's file replaces it
  kKeep,     // -k: it stays, and the entry is counted as kept
  kUpdate,   // -u: it is replaced only when the entry is newer
};

struct CommandLine {
  RunMode mode = RunMode::kExtract;
  std::optional<std::string> output_directory;  // -o
  std::vector<std::string> includes;            // -i, in order
  std::vector<std::string> excludes;            // -x, in order
  bool no_wait = false;                         // -n
  bool quiet = false;                           // -q
  bool pcm = false;                             // -p
  bool verbose = false;    // -v: -l lists the other entries too; writing names each file
  bool json = false;       // --json: -l and -t print JSON Lines
  bool to_stdout = false;  // -O: sound files to standard output
  bool in_place = false;   // --in-place: -c replaces each input by its converted file
  OverwritePolicy overwrite = OverwritePolicy::kReplace;  // -k, -u
  std::optional<unsigned> jobs;                           // -j; the processors when absent
  std::vector<std::string> paths;
  std::string error;  // a usage error, naming what was wrong; empty if none
};

// Options may stand before, between or after the paths, as GNU tools take
// them; "--" ends them, and "-" alone is a path. Short options may be grouped
// ("-ln"), and a value may follow its option directly ("-oDIR",
// "--output=DIR"). With `slash_help` (Windows, by default), "/?" asks for
// the usage text, as Windows programs take it.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             bool slash_help = kWindowsFileNames);

// The text of --help.
const char* UsageText();

}  // namespace zarvok
