#include <fcntl.h>
#include <glob.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The kernel grows a process's table of descriptors as it fills, and while
// more than one thread shares it every growth waits for an RCU grace period
// (milliseconds) with every opening of a file held up; grown here, before
// the workers start, it is grown once and at no such cost.
void GrowDescriptorTable(std::size_t size) {
  if (size == 0) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  const int last = fcntl(ends[0], F_DUPFD_CLOEXEC, static_cast<int>(size - 1));
  if (last >= 0) close(last);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace

std::size_t RoomForOpenFiles(std::size_t wanted) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const auto asked = static_cast<rlim_t>(wanted);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < asked) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? asked : std::min(asked, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const std::size_t room =
      limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<std::size_t>(limit.rlim_cur);
  GrowDescriptorTable(std::min(room, wanted));
  return room;
}

namespace {

bool IsWildcardPattern(std::string_view argument) {
  return argument.find_first_of("*?[") != std::string_view::npos;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths) {
  std::vector<std::string> expanded;
  for (const std::string& path : paths) {
    glob_t matches{};
    if (IsWildcardPattern(path) && glob(path.c_str(), 0, nullptr, &matches) == 0) {
      for (std::size_t m = 0; m < matches.gl_pathc; ++m) {
        expanded.emplace_back(matches.gl_pathv[m]);
      }
    } else {
      expanded.push_back(path);
    }
    globfree(&matches);
  }
  return expanded;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void IgnoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void LimitAllocatorPools(unsigned most) {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, static_cast<int>(most));
#else
  static_cast<void>(most);
#endif
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool OwnsItsConsole() { return false; }

bool StandardOutputAndErrorShareAFile() {
  struct stat out {};
  struct stat err {};
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  if (out.st_dev == err.st_dev && out.st_ino == err.st_ino) return true;
  // Two openings of one terminal are one screen.
  return isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

}  // namespace zarvok
