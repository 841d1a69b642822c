/*
 * Feeds argument lists to ParseCommandLine and compares the fields of the CommandLine that it
 * returns. Larger groups of cases stand in tables run through one loop, which prints the arguments
 * of a failing row. A refused command line is reported as text in `error`, with `paths` left
 * empty, so the tests check both. Where the platform matters, a second argument says whether
 * Windows rules apply.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvok {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLineTest, PathsAloneAreArchivesToExtract) {
  // A lone "-" is a path, not an option without a letter.
  CommandLine line = ParseCommandLine({"a.iwd", "b.iwd", "-"});
  EXPECT_EQ(line.mode, RunMode::kExtract);
  EXPECT_EQ(line.paths, (Args{"a.iwd", "b.iwd", "-"}));
  EXPECT_TRUE(line.error.empty());
}

// The rows below fill these fields by position, so a new field has to be added to each row in the
// same place. An empty `output` stands for no output directory.
struct ParseCase {
  Args arguments;
  RunMode mode;
  std::string output;
  Args includes;
  bool no_wait;
  Args paths;
};

TEST(CommandLineTest, OptionsAnywhereAmongThePaths) {
  // In "-nlo" the letters n and l are switches and o takes the next argument, "out"; in "-oout"
  // the rest of the word is the value. "--output=o=1" is split at its first equals sign only.
  // After "--" everything is a path, even a second "--". Help wins over a mode given before it and
  // over a version request after it.
  const ParseCase cases[] = {
      {{"-o", "out", "a.iwd"}, RunMode::kExtract, "out", {}, false, {"a.iwd"}},
      {{"--output", "out", "a.iwd"}, RunMode::kExtract, "out", {}, false, {"a.iwd"}},
      {{"--output=o=1", "a.iwd"}, RunMode::kExtract, "o=1", {}, false, {"a.iwd"}},
      {{"-oout", "a.iwd"}, RunMode::kExtract, "out", {}, false, {"a.iwd"}},
      {{"-l", "-i", "x/*", "--include=**/y", "a.iwd"},
       RunMode::kList,
       "",
       {"x/*", "**/y"},
       false,
       {"a.iwd"}},
      {{"-ln", "a.iwd"}, RunMode::kList, "", {}, true, {"a.iwd"}},
      {{"-nlo", "out", "a"}, RunMode::kList, "out", {}, true, {"a"}},
      {{"-c", "-o", "d", "x.wav"}, RunMode::kConvert, "d", {}, false, {"x.wav"}},
      {{"--", "-a.iwd", "-o"}, RunMode::kExtract, "", {}, false, {"-a.iwd", "-o"}},
      {{"-n", "-", "b"}, RunMode::kExtract, "", {}, true, {"-", "b"}},
      {{"-l", "--help"}, RunMode::kHelp, "", {}, false, {}},
      {{"--help", "--version"}, RunMode::kHelp, "", {}, false, {}},
      {{"--version", "a.iwd"}, RunMode::kVersion, "", {}, false, {"a.iwd"}},
      {{"a.iwd", "-o", "out", "-n"}, RunMode::kExtract, "out", {}, true, {"a.iwd"}},
      {{"a.iwd", "-l", "b.iwd", "-i", "x"}, RunMode::kList, "", {"x"}, false, {"a.iwd", "b.iwd"}},
      {{"a.iwd", "--", "-l", "--"}, RunMode::kExtract, "", {}, false, {"a.iwd", "-l", "--"}},
  };
  for (const ParseCase& c : cases) {
    CommandLine line = ParseCommandLine(c.arguments);
    // Adds the arguments to the message of each check that fails in this round.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.mode, c.mode);
    // value_or makes an absent directory equal to the "" in the table.
    EXPECT_EQ(line.output_directory.value_or(""), c.output);
    EXPECT_EQ(line.includes, c.includes);
    EXPECT_EQ(line.no_wait, c.no_wait);
    EXPECT_EQ(line.paths, c.paths);
  }
}

TEST(CommandLineTest, WrongOptionsAreNamed) {
  // A near miss such as "--lsit" gets a suggestion, while "--frobnicate" is like no option and
  // gets none. "--ver" begins both "--version" and "--verbose" and is ambiguous; "--vers" fits one
  // alone, so its error uses the full name. In "-lz" the l is accepted and only the z is named. A
  // value after an equals sign is left out of the message, as with "--bogus=1".
  const std::pair<Args, std::string> cases[] = {
      {{"-z", "a.iwd"}, "unknown option '-z'"},
      {{"a.iwd", "-lz"}, "unknown option '-z'"},
      {{"--lists"}, "unknown option '--lists'; did you mean '--list'?"},
      {{"--lsit", "a.iwd"}, "unknown option '--lsit'; did you mean '--list'?"},
      {{"--outptu=x"}, "unknown option '--outptu'; did you mean '--output'?"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--x"}, "unknown option '--x'"},
      {{"--ver"}, "option '--ver' is ambiguous; it could be '--version' or '--verbose'"},
      {{"--t", "a.iwd"}, "option '--t' is ambiguous; it could be '--test' or '--to-stdout'"},
      {{"--vers=1"}, "option '--version' takes no value"},
      {{"--out"}, "option '--output' needs a value"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-o"}, "option '-o' needs a value"},
      {{"--include"}, "option '--include' needs a value"},
      {{"a.iwd", "-x"}, "option '-x' needs a value"},
      {{"--list=yes"}, "option '--list' takes no value"},
      {{"-l", "-c", "x"}, "options '--list' and '--convert' cannot go together"},
      {{"-O", "-l", "x"}, "options '--list' and '--to-stdout' cannot go together"},
      {{"x", "-t", "--to-stdout"}, "options '--test' and '--to-stdout' cannot go together"},
      {{"-Oo", "d", "x"}, "options '--output' and '--to-stdout' cannot go together"},
  };
  for (const auto& [arguments, error] : cases) {
    CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.error, error) << ::testing::PrintToString(arguments);
    // Holds even where "a.iwd" stood before the wrong option: a caller never gets part of a
    // refused command line to work on.
    EXPECT_TRUE(line.paths.empty());
  }
}

// As getopt_long takes them: a prefix that one long option alone begins
// with stands for it.
TEST(CommandLineTest, UniquePrefixesOfLongOptions) {
  // "--li" is enough for "--list", and "--te" for "--test", since "--t" would also fit
  // "--to-stdout". The full name is accepted as well.
  const std::pair<Args, RunMode> modes[] = {
      {{"--li", "a.iwd"}, RunMode::kList}, {{"--vers"}, RunMode::kVersion},
      {{"--h"}, RunMode::kHelp},           {{"--conv", "x.wav"}, RunMode::kConvert},
      {{"--te", "a.iwd"}, RunMode::kTest}, {{"--list", "a.iwd"}, RunMode::kList},
  };
  for (const auto& [arguments, mode] : modes) {
    CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.error, "") << ::testing::PrintToString(arguments);
    EXPECT_EQ(line.mode, mode) << ::testing::PrintToString(arguments);
  }
  // Values may be joined with an equals sign or follow as the next argument, for shortened names
  // too. "--js" needs its second letter because "--j" would fit "--jobs" as well. The "-t" is
  // needed, since "--json" is refused without a list or test mode.
  CommandLine line = ParseCommandLine({"--out=d", "--inc", "x", "--ex=y", "--q", "--no", "--p",
                                       "--jo", "3", "--verb", "--js", "--k", "-t", "a.iwd"});
  EXPECT_EQ(line.error, "");
  EXPECT_EQ(line.output_directory.value_or(""), "d");
  EXPECT_EQ(line.includes, Args{"x"});
  EXPECT_EQ(line.excludes, Args{"y"});
  EXPECT_TRUE(line.quiet && line.no_wait && line.pcm && line.verbose && line.json);
  // The default of 0 makes a missing job count fail the check.
  EXPECT_EQ(line.jobs.value_or(0), 3U);
  // Comes from "--k", the short form of "--keep".
  EXPECT_EQ(line.overwrite, OverwritePolicy::kKeep);
  EXPECT_EQ(line.paths, Args{"a.iwd"});
  EXPECT_EQ(ParseCommandLine({"--up", "-t", "a"}).overwrite, OverwritePolicy::kUpdate);
  EXPECT_TRUE(ParseCommandLine({"--to", "a"}).to_stdout);
}

// Options that would do nothing where they stand, and the spellings of
// other tools, are refused with what the user meant.
TEST(CommandLineTest, OptionsOutOfPlaceAndOtherToolsHabits) {
  // A single dash before a long option's name, as in "-help", is answered with that option,
  // whereas "-hz" is read letter by letter and fails at z. In "-nd" the n passes and the d is
  // refused with the same hint as "-d" alone. "--in-place" needs the convert mode and excludes the
  // options that choose another destination or an overwrite policy.
  const std::pair<Args, std::string> cases[] = {
      {{"--json", "a.iwd"}, "option '--json' needs '--list' or '--test'"},
      {{"--json", "-c", "x.wav"}, "option '--json' needs '--list' or '--test'"},
      {{"-d", "out", "a.iwd"}, "unknown option '-d'; did you mean '-o' (--output)?"},
      {{"-nd", "out", "a.iwd"}, "unknown option '-d'; did you mean '-o' (--output)?"},
      {{"-C", "out", "a.iwd"}, "unknown option '-C'; did you mean '-o' (--output)?"},
      {{"-help"}, "unknown option '-help'; did you mean '--help'?"},
      {{"a.iwd", "-version"}, "unknown option '-version'; did you mean '--version'?"},
      {{"-json", "-l", "a.iwd"}, "unknown option '-json'; did you mean '--json'?"},
      {{"-hz"}, "unknown option '-z'"},
      {{"--in-place", "a.iwd"}, "option '--in-place' needs '--convert'"},
      {{"-c", "--in-place", "-o", "d", "x"},
       "options '--output' and '--in-place' cannot go together"},
      {{"-c", "--in-place", "-O", "x"},
       "options '--to-stdout' and '--in-place' cannot go together"},
      {{"-c", "--in-place", "-k", "x"}, "options '--keep' and '--in-place' cannot go together"},
      {{"-cu", "--in-place", "x"}, "options '--update' and '--in-place' cannot go together"},
  };
  for (const auto& [arguments, error] : cases) {
    // Passing false fixes the rules to those outside Windows, whatever system the test runs on.
    CommandLine line = ParseCommandLine(arguments, false);
    EXPECT_EQ(line.error, error) << ::testing::PrintToString(arguments);
    EXPECT_TRUE(line.paths.empty());
  }
  // The counterparts that must pass. "--json" may stand before the "-t" that it needs, so the need
  // can be judged only once all arguments are read, and "--help" lifts it.
  const std::pair<Args, RunMode> taken[] = {
      {{"-l", "--json", "a.iwd"}, RunMode::kList},
      {{"--json", "-t", "a.iwd"}, RunMode::kTest},
      {{"--json", "--help"}, RunMode::kHelp},
      {{"-c", "--in-place", "x.wav"}, RunMode::kConvert},
      {{"-v", "a.iwd"}, RunMode::kExtract},
  };
  for (const auto& [arguments, mode] : taken) {
    CommandLine line = ParseCommandLine(arguments, false);
    EXPECT_EQ(line.error, "") << ::testing::PrintToString(arguments);
    EXPECT_EQ(line.mode, mode) << ::testing::PrintToString(arguments);
  }
}

// Windows programs show their usage for "/?"; elsewhere it is a path.
TEST(CommandLineTest, SlashQuestionMarkAsksForHelpOnWindowsOnly) {
  EXPECT_EQ(ParseCommandLine({"/?"}, true).mode, RunMode::kHelp);
  // Help is asked for even when a path comes first.
  EXPECT_EQ(ParseCommandLine({"a.iwd", "/?"}, true).mode, RunMode::kHelp);
  const CommandLine posix = ParseCommandLine({"/?"}, false);
  EXPECT_EQ(posix.mode, RunMode::kExtract);
  EXPECT_EQ(posix.paths, Args{"/?"});
  // After "--" it is a path on Windows too.
  EXPECT_EQ(ParseCommandLine({"--", "/?"}, true).paths, Args{"/?"});
}

TEST(CommandLineTest, ExcludesAndQuiet) {
  // Repeated excludes add up in the order given, whichever spelling is used, and stay apart from
  // the includes.
  CommandLine line = ParseCommandLine({"-q", "a.iwd", "-x", "*.txt", "--exclude=b/*", "-i", "s"});
  EXPECT_TRUE(line.quiet);
  EXPECT_EQ(line.excludes, (Args{"*.txt", "b/*"}));
  EXPECT_EQ(line.includes, (Args{"s"}));
  EXPECT_EQ(line.paths, (Args{"a.iwd"}));
}

}  // namespace
}  // namespace zarvok
