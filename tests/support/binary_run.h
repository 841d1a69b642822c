// Runs the built binary from a copy in a fresh temporary directory: the tool
// writes beside its executable. A launcher (such as wine) may stand in front.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/files.h"

namespace zarvok::testing {

// One build of the tool and how it is run and heard.
struct Target {
  std::string name;           // for test names: "Linux", "Wine"
  std::string binary;         // the built binary
  std::string binary_name;    // the copy's file name
  std::string launcher;       // "" or "wine"
  std::string newline;        // what "\n" becomes on standard output and error
  bool boxes_on_stderr;       // message boxes show as blocks on standard error
  bool writes_beside_binary;  // output without -o: beside the binary, or the current directory

  // `text` with every "\n" as this target prints it.
  std::string Lines(const std::string& text) const;
  // What a message block on standard error becomes: itself, or nothing.
  std::string Box(const std::string& block) const { return boxes_on_stderr ? Lines(block) : ""; }
};

// Names the target in test output, instead of its bytes.
inline void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

// The Linux build, and the Windows build under Wine where it was built.
// The Linux build is the tree's own, or the one that ZARVOK_SANITIZED_BINARY
// names: the test script runs these tests again against its AddressSanitizer
// build of zarvok, since the runs, not this runner, are what it checks.
const Target& NativeTarget();
std::vector<Target> AllTargets();
// zarvok.exe under Wine: the last of AllTargets() in a tree that builds it.
const Target& WindowsTarget();
// True when the Linux build that the runs start has AddressSanitizer, whose
// shadow memory dwarfs any memory bound that a test sets: this runner was
// built with it, or ZARVOK_SANITIZED_BINARY named such a build.
bool RunsUnderAddressSanitizer();

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class BinarySandbox {
 public:
  explicit BinarySandbox(const Target& target = NativeTarget());
  ~BinarySandbox();
  BinarySandbox(const BinarySandbox&) = delete;
  BinarySandbox& operator=(const BinarySandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The directory holding the copied binary, where output appears.
  std::filesystem::path bin_dir() const { return root_ / "bin"; }
  const std::string& binary_name() const { return target_.binary_name; }
  // "" or the program that runs the binary ("wine").
  const std::string& launcher() const { return target_.launcher; }
  // Where a run from the sandbox root writes without -o.
  std::filesystem::path out_dir() const { return target_.writes_beside_binary ? bin_dir() : root_; }
  // out_dir() as the tool names it in its summary, with a separator at the
  // end: "./", or the Windows path of bin/.
  std::string shown_out_dir() const;
  // The same, relative to the sandbox root ("" or "bin/").
  std::string out_prefix() const { return target_.writes_beside_binary ? "bin/" : ""; }

  // Runs the copy with `args` from `cwd` (the sandbox root when empty),
  // standard input from /dev/null.
  RunResult Run(const std::vector<std::string>& args, const std::filesystem::path& cwd = {}) const;

  // The same, with the binary started through `wrapper` (for instance a
  // shell that sets limits first); the binary's path follows the wrapper.
  RunResult RunWrapped(const std::vector<std::string>& wrapper,
                       const std::vector<std::string>& args,
                       const std::filesystem::path& cwd = {}) const;

  // Runs the copy with `args` from `cwd` in a pseudo-terminal of its own:
  // standard input, output and error are the terminal, and nothing is ever
  // typed into it. `out` gets what the terminal showed; a run still going
  // after 20 seconds is killed and reported with status -1.
  RunResult RunInTerminal(const std::vector<std::string>& args,
                          const std::filesystem::path& cwd = {},
                          const std::vector<std::string>& wrapper = {}) const;

 private:
  Target target_;
  std::filesystem::path root_;
};

}  // namespace zarvok::testing
