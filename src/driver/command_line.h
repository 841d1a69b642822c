// The options, anywhere among the paths, and what they ask for.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zarvok {

enum class RunMode {
  kExtract,  // the default: the paths are archives
  kList,     // -l: list the sound entries, write nothing
  kConvert,  // -c: the paths are sound entries taken out of an archive already
  kHelp,
  kVersion,
};

struct CommandLine {
  RunMode mode = RunMode::kExtract;
  std::optional<std::string> output_directory;  // -o
  std::vector<std::string> includes;            // -i, in order
  std::vector<std::string> excludes;            // -x, in order
  bool no_wait = false;                         // -n
  bool quiet = false;                           // -q
  bool pcm = false;                             // -p
  std::optional<unsigned> jobs;                 // -j; the processors when absent
  std::vector<std::string> paths;
  std::string error;  // a usage error, naming what was wrong; empty if none
};

// Options may stand before, between or after the paths, as GNU tools take
// them; "--" ends them, and "-" alone is a path. Short options may be grouped
// ("-ln"), and a value may follow its option directly ("-oDIR",
// "--output=DIR").
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
const char* UsageText();

}  // namespace zarvok
