/*
 * Fills a CommandLine in one pass over the arguments from left to right, then checks the options
 * against each other. One table of spellings drives the pass: long names are looked up whole or by
 * prefix, short ones by letter, and both ways end in the same function, which records the option.
 * The error string is the only sign of failure. The loops test it before each step, so the first
 * argument at fault ends the pass. Checks that depend on the finished set of options wait until
 * the pass is over, because options may come in any order.
 */
#include "driver/command_line.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/pending_files.h"

namespace zarvok {
namespace {

// A new value needs a row in kOptions to be found and a case in Apply to have an effect; the
// switch there has no default to catch it.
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
  kInPlace,
  kKeep,
  kUpdate,
  kJobs,
  kNoWait,
  kQuiet,
  kHelp,
  kVersion
};

// The names are views of string literals, so a pointer to a row stays usable for the whole run.
struct OptionSpelling {
  std::string_view long_name;
  Option option;
  char short_name;  // '\0' when there is none
  bool takes_value;
};

// The order of the rows shows only where a prefix fits several names: "--ver" is answered with
// '--version' or '--verbose', in that order. Long names and letters must be unique, since a lookup
// stops at the first match.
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
    {"in-place", Option::kInPlace, '\0', false},
    {"keep", Option::kKeep, 'k', false},
    {"update", Option::kUpdate, 'u', false},
};

// Case matters: 'o' is --output and 'O' is --to-stdout. The result points into kOptions and is
// null for a letter that has no row.
const OptionSpelling* FindShort(char name) {
  for (const OptionSpelling& spelling : kOptions) {
    if (spelling.short_name == name) return &spelling;
  }
  return nullptr;
}

// The edit distance of two names, an adjacent transposition counting as one
// edit ("lsit" is one from "list").
std::size_t Distance(std::string_view a, std::string_view b) {
  // d[i][j] is the number of edits between the first i letters of `a` and the first j letters of
  // `b`. The extra row and column stand for the empty prefix.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      // The three ways to get here: drop a letter of `a`, add a letter of `b`, or keep or replace
      // one letter.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // For "lsit" and "list" this holds at i = 3, j = 3: "si" against "is" costs d[1][1] + 1 = 1,
      // where two replacements would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// A name this close to a long option is taken for a slip of the fingers.
constexpr std::size_t kMaxSlip = 2;

// "unknown option '--lsit'; did you mean '--list'?" when one long option is
// nearest and near enough, else "unknown option '--lsit'".
std::string UnknownLong(std::string_view spelling, std::string_view name) {
  std::string message = "unknown option '" + std::string(spelling) + "'";
  const OptionSpelling* nearest = nullptr;
  // One above the limit, so that the first name within the limit always becomes the nearest.
  std::size_t best = kMaxSlip + 1;
  bool tied = false;
  for (const OptionSpelling& option : kOptions) {
    const std::size_t distance = Distance(name, option.long_name);
    // Never more edits than the name has letters to spare.
    if (distance >= option.long_name.size() || distance > kMaxSlip) continue;
    // A strictly nearer name also clears a tie between farther ones.
    if (distance < best) {
      best = distance;
      nearest = &option;
      tied = false;
    } else if (distance == best) {
      // Two names equally near give no hint: "--lest" is one edit from both "list" and "test", so
      // neither is suggested.
      tied = true;
    }
  }
  if (nearest != nullptr && !tied) {
    message += "; did you mean '--" + std::string(nearest->long_name) + "'?";
  }
  return message;
}

// The long option `name` spells, whole or as a prefix of one option alone,
// as getopt_long takes them; nullptr with `error` set otherwise.
const OptionSpelling* FindLong(std::string_view name, std::string_view spelling,
                               std::string* error) {
  std::vector<const OptionSpelling*> candidates;
  for (const OptionSpelling& option : kOptions) {
    // A whole name is taken at once, before prefixes are weighed, so it could not become ambiguous
    // if a longer name began with it.
    if (option.long_name == name) return &option;
    // An empty name, as in "--=x", begins every option; leaving it out here makes it unknown
    // instead of ambiguous.
    if (!name.empty() && option.long_name.starts_with(name)) candidates.push_back(&option);
  }
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) {
    *error = UnknownLong(spelling, name);
    return nullptr;
  }
  *error = "option '" + std::string(spelling) + "' is ambiguous; it could be ";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // The last name is joined with "or", those before it with commas: "--in" could be '--include'
    // or '--in-place'.
    if (i > 0) *error += i + 1 == candidates.size() ? " or " : ", ";
    *error += "'--" + std::string(candidates[i]->long_name) + "'";
  }
  return nullptr;
}

// Empty for the modes that exclude no other: extraction, help and version. SetMode reads the empty
// text as "no conflict".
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

// Listing, converting and testing exclude one another, but giving the same one twice is no error.
// Once help is chosen, a later mode neither conflicts with it nor replaces it: "-l -h -t" ends as
// help.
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

// ParseJobs also limits the number of digits, so a limit above 999 would need a change there too.
constexpr unsigned kMaxJobs = 256;
static_assert(kMaxJobs <= unsigned{kPendingFileSlots}, "each job may have a file pending");

// A count of worker threads, digits only.
std::optional<unsigned> ParseJobs(const std::string& value) {
  // At most three digits keep the sum below 1000, so it cannot overflow. "016" is read as 16,
  // while "0016" is refused for its length.
  if (value.empty() || value.size() > 3) return std::nullopt;
  unsigned jobs = 0;
  for (char c : value) {
    // Signs, spaces and fractions are refused here, so "+4" is no number.
    if (c < '0' || c > '9') return std::nullopt;
    jobs = jobs * 10 + static_cast<unsigned>(c - '0');
  }
  // Both ends are allowed: 1 and 256 pass, 0 and 257 do not.
  if (jobs < 1 || jobs > kMaxJobs) return std::nullopt;
  return jobs;
}

// Records one option, whichever way it was spelled. `value` is empty and unused for options that
// take none. A failure is left in line->error, which the callers' loops test before they go on.
void Apply(CommandLine* line, Option option, const std::string& value) {
  switch (option) {
    case Option::kOutput:
      // A repeated -o replaces the earlier directory, unlike the patterns below, which add up.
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
    case Option::kInPlace:
      line->in_place = true;
      return;
    case Option::kKeep:
    case Option::kUpdate: {
      const OverwritePolicy wanted =
          option == Option::kKeep ? OverwritePolicy::kKeep : OverwritePolicy::kUpdate;
      // kReplace means that neither option was given yet, so the first one is accepted and so is
      // its repetition; only the other one conflicts.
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

// The letters that other archive tools take for what one of ours does:
// unzip's -d and tar's -C name the output folder.
struct ForeignLetter {
  char letter;
  char ours;
};
// Each `ours` must be the short letter of a row in kOptions, because Unknown uses what FindShort
// returns without a null check. A `letter` that became an option of its own would never get here.
constexpr ForeignLetter kForeignLetters[] = {{'d', 'o'}, {'C', 'o'}};

// For "-d" the text is "unknown option '-d'; did you mean '-o' (--output)?"; a letter that is not
// in the table gets the first part alone.
std::string Unknown(std::string_view spelling) {
  std::string message = "unknown option '" + std::string(spelling) + "'";
  if (spelling.size() != 2) return message;
  for (const ForeignLetter& foreign : kForeignLetters) {
    if (foreign.letter != spelling[1]) continue;
    const OptionSpelling* ours = FindShort(foreign.ours);
    message += "; did you mean '-" + std::string(1, ours->short_name) + "' (--" +
               std::string(ours->long_name) + ")?";
  }
  return message;
}

// "-help": one dash before a long option's whole name, whose letters are no
// group of short options that holds together.
std::optional<std::string> SingleDashLong(std::string_view argument) {
  // The caller passes an argument that begins with a dash and has at least one character after it.
  const std::string_view name = argument.substr(1);
  for (const OptionSpelling& option : kOptions) {
    if (option.long_name == name) {
      return "unknown option '" + std::string(argument) + "'; did you mean '--" +
             std::string(option.long_name) + "'?";
    }
  }
  return std::nullopt;
}

// Callers pass the full long name or the dash and letter, never the whole group of short options.
std::string NeedsValue(std::string_view spelling) {
  return "option '" + std::string(spelling) + "' needs a value";
}

// One argument of short options, "-ln" or "-oDIR"; a value may take the next
// argument, and `*i` then moves past it.
void ParseShortGroup(const std::vector<std::string>& arguments, std::size_t* i, CommandLine* line) {
  // Bound before `*i` can move, so it stays the group itself while a value is taken from the next
  // argument.
  const std::string& argument = arguments[*i];
  for (std::size_t c = 1; c < argument.size() && line->error.empty(); ++c) {
    const OptionSpelling* spelling = FindShort(argument[c]);
    if (spelling == nullptr) {
      line->error = Unknown(std::string("-") + argument[c]);
    } else if (!spelling->takes_value) {
      Apply(line, spelling->option, {});
    } else if (c + 1 < argument.size()) {
      // The rest of the group is the value, so no further letters are read: "-lodir" lists and
      // names "dir" as the output directory.
      Apply(line, spelling->option, argument.substr(c + 1));
      return;
    } else if (*i + 1 == arguments.size()) {
      line->error = NeedsValue(std::string("-") + argument[c]);
    } else {
      // The next argument is taken as it stands, even when it begins with '-'. The option was the
      // last letter of its group, so the loop ends after this.
      Apply(line, spelling->option, arguments[++*i]);
    }
  }
}

// Options that do nothing where they stand are refused, not taken silently.
void CheckCombinations(CommandLine* line) {
  // Help and version only print a text, so other options beside them are not judged. An earlier
  // error is kept, since it names the first thing that was wrong.
  if (!line->error.empty() || line->mode == RunMode::kHelp || line->mode == RunMode::kVersion) {
    return;
  }
  // Standard output holds either the sound bytes or a listing; the files
  // go nowhere else.
  if (line->to_stdout) {
    if (line->mode == RunMode::kList || line->mode == RunMode::kTest) {
      line->error = "options '" + std::string(ModeOption(line->mode)) +
                    "' and '--to-stdout' cannot go together";
      return;
    }
    // This asks whether -o was given, not what it holds, so an empty directory name conflicts too.
    if (line->output_directory) {
      line->error = "options '--output' and '--to-stdout' cannot go together";
      return;
    }
  }
  if (line->json && line->mode != RunMode::kList && line->mode != RunMode::kTest) {
    line->error = "option '--json' needs '--list' or '--test'";
    return;
  }
  if (line->in_place) {
    // The tests form one chain, so a single conflict is reported, a missing --convert before the
    // others.
    if (line->mode != RunMode::kConvert) {
      line->error = "option '--in-place' needs '--convert'";
    } else if (line->output_directory) {
      line->error = "options '--output' and '--in-place' cannot go together";
    } else if (line->to_stdout) {
      line->error = "options '--to-stdout' and '--in-place' cannot go together";
    } else if (line->overwrite != OverwritePolicy::kReplace) {
      // The file there is the input itself, which is always replaced.
      line->error = std::string("options '") +
                    (line->overwrite == OverwritePolicy::kKeep ? "--keep" : "--update") +
                    "' and '--in-place' cannot go together";
    }
  }
}

}  // namespace

// Expects the arguments without the program's name, since a first element that is no option
// becomes a path. When `error` is set, the other fields hold only what was read up to then.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool slash_help) {
  CommandLine line;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
    const std::string& argument = arguments[i];
    // After "--", "/?" is a path like any other.
    if (slash_help && !options_ended && argument == "/?") {
      SetMode(&line, RunMode::kHelp);
      continue;
    }
    // The length test makes "-" a path, and an empty argument as well.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      line.paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument[1] == '-') {
      // The first '=' ends the name, so a value may itself contain '='.
      const std::size_t equals = argument.find('=');
      // For "--output=DIR", `equals` is 8 and the six characters from index 2 are the name.
      // Without '=', the count is npos, which takes everything to the end.
      const std::string name =
          argument.substr(2, equals == std::string::npos ? equals : equals - 2);
      const OptionSpelling* spelling = FindLong(name, argument.substr(0, equals), &line.error);
      // FindLong has set the error by now, so the loop condition ends the pass.
      if (spelling == nullptr) continue;
      // Named in full from here on, whatever prefix was typed.
      const std::string full = "--" + std::string(spelling->long_name);
      // An '=' with nothing after it is refused as well: "--list=" is an error.
      if (!spelling->takes_value && equals != std::string::npos) {
        line.error = "option '" + full + "' takes no value";
      } else if (spelling->takes_value && equals != std::string::npos) {
        Apply(&line, spelling->option, argument.substr(equals + 1));
      } else if (spelling->takes_value) {
        if (i + 1 == arguments.size()) {
          line.error = NeedsValue(full);
        } else {
          // Whatever comes next is the value: in "--output --list", "--list" is the directory and
          // no listing is asked for.
          Apply(&line, spelling->option, arguments[++i]);
        }
      } else {
        Apply(&line, spelling->option, {});
      }
      continue;
    }
    ParseShortGroup(arguments, &i, &line);
    if (!line.error.empty()) {
      // Tried only when the group failed. For "-help", 'h' is accepted and 'e' is unknown, and the
      // hint about '--help' then replaces the message about "-e".
      if (std::optional<std::string> hint = SingleDashLong(argument)) line.error = *hint;
    }
  }
  CheckCombinations(&line);
  // With an error no paths remain, so a caller cannot start on part of them.
  if (!line.error.empty()) line.paths.clear();
  return line;
}

// Written by hand and not built from kOptions, so a new or changed option has to be entered here
// too.
const char* UsageText() {
  return "Usage: zarvok [OPTIONS] ARCHIVE.iwd...\n"
         "       zarvok --convert [OPTIONS] SOUND-ENTRY...\n"
         "Turns the sound entries of COD:BO .iwd archives into WAVE files, written\n"
         "under each entry's own path: below the current directory (on Windows,\n"
         "beside zarvok.exe), or below the directory that -o names.\n"
         "\n"
         "Options may stand before, between or after the paths; '--' ends them, and\n"
         "a long option may be cut short to any prefix that only it begins with.\n"
         "An archive path may be '-' (standard input) or a directory (its .iwd files).\n"
         "  -o, --output DIR       write under DIR instead (created when missing)\n"
         "  -l, --list             list the sound entries instead of writing them\n"
         "  -v, --verbose          name each file as it is written; with --list, list\n"
         "                         the entries that are not sounds too\n"
         "  -t, --test             read every sound entry as extraction would, and write\n"
         "                         nothing\n"
         "      --json             with --list or --test, print JSON Lines instead\n"
         "  -O, --to-stdout        write the sound files to standard output, one after\n"
         "                         another, instead of the disk\n"
         "  -i, --include PATTERN  only the entries whose name matches PATTERN; may be\n"
         "                         repeated. '*' and '?' match any characters, '/'\n"
         "                         included; [...] is a set of characters\n"
         "  -x, --exclude PATTERN  leave out the entries whose name matches PATTERN;\n"
         "                         may be repeated, applied after --include\n"
         "  -c, --convert          the paths are sound entries that another tool has\n"
         "                         taken out of an archive: write each as a WAVE file\n"
         "                         (a directory stands for the files below it)\n"
         "      --in-place         with --convert, replace each input by its WAVE file\n"
         "  -k, --keep             leave every existing file as it is\n"
         "  -u, --update           replace an existing file only with a newer entry\n"
         "  -p, --pcm              write the sounds decoded, as 16-bit PCM WAVE files\n"
         "                         (four times the size; for programs that play no\n"
         "                         Microsoft ADPCM)\n"
         "  -j, --jobs N           work on N entries at once (default: one per\n"
         "                         processor; 1 works on one entry after another)\n"
         "  -q, --quiet            no progress texts, no summary and no message texts\n"
         "                         (problems are still reported)\n"
         "  -n, --no-wait          on Windows, no message windows: their texts go to\n"
         "                         standard error (elsewhere nothing ever waits)\n"
         "  -h, --help             show this text\n"
         "      --version          show the version\n"
         "\n"
         "Exit status: 0 when every archive was read and every sound entry written\n"
         "(or listed, tested or converted) without a problem; 1 when something was\n"
         "skipped or failed, or a test found a problem; 64 for a file that is not a\n"
         "ZIP archive, a wrong option or no path at all; 73 when the output\n"
         "directory cannot be created.\n";
}

}  // namespace zarvok
