#include "driver/command_line.h"

#include <string_view>

namespace zarvok {
namespace {

enum class Option { kOutput, kList, kInclude, kConvert, kNoWait, kHelp, kVersion };

struct OptionSpelling {
  std::string_view long_name;
  Option option;
  char short_name;  // '\0' when there is none
  bool takes_value;
};

constexpr OptionSpelling kOptions[] = {
    {"output", Option::kOutput, 'o', true},     {"list", Option::kList, 'l', false},
    {"include", Option::kInclude, 'i', true},   {"convert", Option::kConvert, 'c', false},
    {"no-wait", Option::kNoWait, 'n', false},   {"help", Option::kHelp, 'h', false},
    {"version", Option::kVersion, '\0', false},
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

void SetMode(CommandLine* line, RunMode mode) {
  const bool exclusive = mode == RunMode::kList || mode == RunMode::kConvert;
  const bool taken = line->mode == RunMode::kList || line->mode == RunMode::kConvert;
  if (exclusive && taken && line->mode != mode) {
    line->error = "options '--list' and '--convert' cannot go together";
    return;
  }
  // --help and --version win over the modes, --help over --version.
  if (line->mode == RunMode::kHelp) return;
  if (line->mode == RunMode::kVersion && mode != RunMode::kHelp) return;
  line->mode = mode;
}

void Apply(CommandLine* line, Option option, const std::string& value) {
  switch (option) {
    case Option::kOutput:
      line->output_directory = value;
      return;
    case Option::kInclude:
      line->includes.push_back(value);
      return;
    case Option::kList:
      SetMode(line, RunMode::kList);
      return;
    case Option::kConvert:
      SetMode(line, RunMode::kConvert);
      return;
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
  std::size_t i = 0;
  for (; i < arguments.size() && line.error.empty(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      line.has_options = true;
      ++i;
      break;
    }
    if (argument.size() < 2 || argument[0] != '-') break;
    line.has_options = true;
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
  if (line.error.empty())
    line.paths.assign(arguments.begin() + static_cast<long>(i), arguments.end());
  return line;
}

const char* UsageText() {
  return "Usage: zarvok [OPTIONS] ARCHIVE.iwd...\n"
         "       zarvok --convert [OPTIONS] SOUND-ENTRY...\n"
         "Turns the sound entries of COD:BO .iwd archives into WAVE files, written\n"
         "beside the executable under each entry's own path.\n"
         "\n"
         "Options come before the paths; '--' ends them.\n"
         "  -o, --output DIR       write under DIR instead (created when missing)\n"
         "  -l, --list             list the sound entries instead of writing them\n"
         "  -i, --include PATTERN  only the entries whose name matches PATTERN; may be\n"
         "                         repeated. '*' and '?' stay within a directory, '**'\n"
         "                         crosses directories, [...] is a set of characters\n"
         "  -c, --convert          the paths are sound entries that another tool has\n"
         "                         taken out of an archive: write each as a WAVE file\n"
         "  -n, --no-wait          message boxes never wait for Enter\n"
         "  -h, --help             show this text\n"
         "      --version          show the version\n"
         "\n"
         "Exit status: 1 after extracting (whatever the archives held), 64 for a file\n"
         "that is not a ZIP archive or a wrong option, 73 when the output directory\n"
         "cannot be created; with --list or --convert, 0 when every path was read and\n"
         "converted, 1 otherwise; 0 for --help and --version.\n";
}

}  // namespace zarvok
