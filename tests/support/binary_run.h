// Runs the built binary from a copy in a fresh temporary directory: the tool
// writes beside its executable. A launcher (such as wine) may stand in front.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace zarvok::testing {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class BinarySandbox {
 public:
  BinarySandbox();
  ~BinarySandbox();
  BinarySandbox(const BinarySandbox&) = delete;
  BinarySandbox& operator=(const BinarySandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The directory holding the copied binary, where output appears.
  std::filesystem::path bin_dir() const { return root_ / "bin"; }

  // Runs the copy with `args` from `cwd` (the sandbox root when empty),
  // standard input from /dev/null.
  RunResult Run(const std::vector<std::string>& args, const std::filesystem::path& cwd = {}) const;

  // The same, with the binary started through `wrapper` (for instance a
  // shell that sets limits first); the binary's path follows the wrapper.
  RunResult RunWrapped(const std::vector<std::string>& wrapper,
                       const std::vector<std::string>& args,
                       const std::filesystem::path& cwd = {}) const;

 private:
  std::filesystem::path root_;
};

}  // namespace zarvok::testing
