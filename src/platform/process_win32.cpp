#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/process.h"

// Asks the runtime's start-up to expand wildcard arguments into file names.
extern "C" {
int _dowildcard = -1;
}

namespace zarvok {
namespace {

constexpr DWORD kModulePathSize = 640;

}  // namespace

std::string ExecutablePath() {
  // Zero-filled, so a failed call leaves an empty path; grown while the
  // path does not fit, instead of taking a cut-off path.
  for (DWORD size = kModulePathSize;; size *= 2) {
    std::string path(size, '\0');
    DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
    if (length == 0) return {};
    if (length < size) {
      path.resize(length);
      return path;
    }
  }
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths) { return paths; }

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace zarvok
