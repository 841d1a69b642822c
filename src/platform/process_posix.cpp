#include <glob.h>
#include <unistd.h>

#include <string_view>

#include "platform/process.h"

namespace zarvok {

std::string ExecutablePath() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

namespace {

bool IsWildcardPattern(std::string_view argument) {
  return argument.find_first_of("*?[") != std::string_view::npos;
}

}  // namespace

std::vector<std::string> ArchiveArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    glob_t matches{};
    if (IsWildcardPattern(argument) &&
        glob(argv[i], 0, nullptr, &matches) == 0) {
      for (std::size_t m = 0; m < matches.gl_pathc; ++m) {
        arguments.emplace_back(matches.gl_pathv[m]);
      }
    } else {
      arguments.emplace_back(argument);
    }
    globfree(&matches);
  }
  return arguments;
}

}  // namespace zarvok
