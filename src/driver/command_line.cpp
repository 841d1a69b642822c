#include "driver/command_line.h"

#include <string_view>

namespace zarvok {
namespace {

enum class Option {
  kOutput,
  kList,
  kInclude,
  kExclude,
  kConvert,
  kTest,
  kPcm,
  kVerbose,
  kJson,
  kToStdout,
  kKeep,
  kUpdate,
  kJobs,
  kNoWait,
  kQuiet,
  kHelp,
  kVersion
};

struct OptionSpelling {
  std::string_view long_name;
  Option option;
  char short_name;  // '\0' when there is none
  bool takes_value;
};

constexpr OptionSpelling kOptions[] = {
    {"output", Option::kOutput, 'o', true},
    {"list", Option::kList, 'l', false},
    {"include", Option::kInclude, 'i', true},
    {"exclude", Option::kExclude, 'x', true},
    {"convert", Option::kConvert, 'c', false},
    {"no-wait", Option::kNoWait, 'n', false},
    {"pcm", Option::kPcm, 'p', false},
    {"jobs", Option::kJobs, 'j', true},
    {"quiet", Option::kQuiet, 'q', false},
    {"help", Option::kHelp, 'h', false},
    {"version", Option::kVersion, '\0', false},
    {"test", Option::kTest, 't', false},
    {"verbose", Option::kVerbose, 'v', false},
    {"json", Option::kJson, '\0', false},
    {"to-stdout", Option::kToStdout, 'O', false},
    {"keep", Option::kKeep, 'k', false},
    {"update", Option::kUpdate, 'u', false},
};

const OptionSpelling* FindShort(char name) {
  for (const OptionSpelling& spelling : kOptions) {
    if (spelling.short_name == name) return &spelling;
  }
  return nullptr;
}

const OptionSpelling* FindLong(std::string_view name) {
  for (const OptionSpelling& spelling : kOptions) {
    if (spelling.long_name == name) return &spelling;
  }
  return nullptr;
}

std::string_view ModeOption(RunMode mode) {
  switch (mode) {
    case RunMode::kList:
      return "--list";
    case RunMode::kConvert:
      return "--convert";
    case RunMode::kTest:
      return "--test";
    default:
      return "";
  }
}

void SetMode(CommandLine* line, RunMode mode) {
  const std::string_view wanted = ModeOption(mode);
  const std::string_view taken = ModeOption(line->mode);
  if (!wanted.empty() && !taken.empty() && line->mode != mode) {
    line->error =
        "options '" + std::string(taken) + "' and '" + std::string(wanted) + "' cannot go together";
    return;
  }
  // --help and --version win over the modes, --help over --version.
  if (line->mode == RunMode::kHelp) return;
  if (line->mode == RunMode::kVersion && mode != RunMode::kHelp) return;
  line->mode = mode;
}

constexpr unsigned kMaxJobs = 256;

// A count of worker threads, digits only.
std::optional<unsigned> ParseJobs(const std::string& value) {
  if (value.empty() || value.size() > 3) return std::nullopt;
  unsigned jobs = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    jobs = jobs * 10 + static_cast<unsigned>(c - '0');
  }
  if (jobs < 1 || jobs > kMaxJobs) return std::nullopt;
  return jobs;
}

void Apply(CommandLine* line, Option option, const std::string& value) {
  switch (option) {
    case Option::kOutput:
      line->output_directory = value;
      return;
    case Option::kInclude:
      line->includes.push_back(value);
      return;
    case Option::kExclude:
      line->excludes.push_back(value);
      return;
    case Option::kQuiet:
      line->quiet = true;
      return;
    case Option::kPcm:
      line->pcm = true;
      return;
    case Option::kJobs:
      line->jobs = ParseJobs(value);
      if (!line->jobs) {
        line->error = "option '--jobs' takes a whole number from 1 to " + std::to_string(kMaxJobs);
      }
      return;
    case Option::kList:
      SetMode(line, RunMode::kList);
      return;
    case Option::kConvert:
      SetMode(line, RunMode::kConvert);
      return;
    case Option::kTest:
      SetMode(line, RunMode::kTest);
      return;
    case Option::kVerbose:
      line->verbose = true;
      return;
    case Option::kJson:
      line->json = true;
      return;
    case Option::kToStdout:
      line->to_stdout = true;
      return;
    case Option::kKeep:
    case Option::kUpdate: {
      const OverwritePolicy wanted =
          option == Option::kKeep ? OverwritePolicy::kKeep : OverwritePolicy::kUpdate;
      if (line->overwrite != OverwritePolicy::kReplace && line->overwrite != wanted) {
        line->error = "options '--keep' and '--update' cannot go together";
      }
      line->overwrite = wanted;
      return;
    }
    case Option::kNoWait:
      line->no_wait = true;
      return;
    case Option::kHelp:
      SetMode(line, RunMode::kHelp);
      return;
    case Option::kVersion:
      SetMode(line, RunMode::kVersion);
      return;
  }
}

std::string Unknown(std::string_view spelling) {
  return "unknown option '" + std::string(spelling) + "'";
}

std::string NeedsValue(std::string_view spelling) {
  return "option '" + std::string(spelling) + "' needs a value";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      line.paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument[1] == '-') {
      const std::size_t equals = argument.find('=');
      const std::string name =
          argument.substr(2, equals == std::string::npos ? equals : equals - 2);
      const OptionSpelling* spelling = FindLong(name);
      if (spelling == nullptr) {
        line.error = Unknown(argument.substr(0, equals));
      } else if (!spelling->takes_value && equals != std::string::npos) {
        line.error = "option '--" + name + "' takes no value";
      } else if (spelling->takes_value && equals != std::string::npos) {
        Apply(&line, spelling->option, argument.substr(equals + 1));
      } else if (spelling->takes_value) {
        if (i + 1 == arguments.size()) {
          line.error = NeedsValue("--" + name);
        } else {
          Apply(&line, spelling->option, arguments[++i]);
        }
      } else {
        Apply(&line, spelling->option, {});
      }
      continue;
    }
    for (std::size_t c = 1; c < argument.size() && line.error.empty(); ++c) {
      const OptionSpelling* spelling = FindShort(argument[c]);
      if (spelling == nullptr) {
        line.error = Unknown(std::string("-") + argument[c]);
      } else if (!spelling->takes_value) {
        Apply(&line, spelling->option, {});
      } else if (c + 1 < argument.size()) {
        Apply(&line, spelling->option, argument.substr(c + 1));
        break;
      } else if (i + 1 == arguments.size()) {
        line.error = NeedsValue(std::string("-") + argument[c]);
      } else {
        Apply(&line, spelling->option, arguments[++i]);
      }
    }
  }
  if (!line.error.empty()) line.paths.clear();
  return line;
}

const char* UsageText() {
  return "Usage: zarvok [OPTIONS] ARCHIVE.iwd...\n"
         "       zarvok --convert [OPTIONS] SOUND-ENTRY...\n"
         "Turns the sound entries of COD:BO .iwd archives into WAVE files, written\n"
         "under each entry's own path: below the current directory (on Windows,\n"
         "beside zarvok.exe), or below the directory that -o names.\n"
         "\n"
         "Options may stand before, between or after the paths; '--' ends them.\n"
         "  -o, --output DIR       write under DIR instead (created when missing)\n"
         "  -l, --list             list the sound entries instead of writing them\n"
         "  -i, --include PATTERN  only the entries whose name matches PATTERN; may be\n"
         "                         repeated. '*' and '?' match any characters, '/'\n"
         "                         included; [...] is a set of characters\n"
         "  -x, --exclude PATTERN  leave out the entries whose name matches PATTERN;\n"
         "                         may be repeated, applied after --include\n"
         "  -c, --convert          the paths are sound entries that another tool has\n"
         "                         taken out of an archive: write each as a WAVE file\n"
         "  -p, --pcm              write the sounds decoded, as 16-bit PCM WAVE files\n"
         "                         (four times the size; for programs that play no\n"
         "                         Microsoft ADPCM)\n"
         "  -j, --jobs N           work on N entries at once (default: one per\n"
         "                         processor; 1 works on one entry after another)\n"
         "  -q, --quiet            no progress texts and no summary (problems are\n"
         "                         still reported)\n"
         "  -n, --no-wait          message boxes never wait for Enter\n"
         "  -h, --help             show this text\n"
         "      --version          show the version\n"
         "\n"
         "Exit status: 0 when every archive was read and every sound entry written\n"
         "(or listed, or converted); 1 when something was skipped or failed; 64 for\n"
         "a file that is not a ZIP archive, a wrong option or no path at all; 73\n"
         "when the output directory cannot be created.\n";
}

}  // namespace zarvok
