/*
 * Runs the built program as a child process in a temporary directory of its own and returns its
 * exit status and output. A Target describes one build and how to start it; a BinarySandbox copies
 * that build into place, and its run methods assemble the command line from wrapper, launcher,
 * program and arguments. RunWrapped sends the streams to files, whereas RunInTerminal gives the
 * child a pseudo-terminal and reads from it until it closes or falls silent too long.
 */
#include "support/binary_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/sanitizers.h"

extern char** environ;

namespace zarvok::testing {
namespace fs = std::filesystem;

// Turns expected text into what this target prints: with "\r\n" as newline, "a\nb\n" becomes
// "a\r\nb\r\n".
std::string Target::Lines(const std::string& text) const {
  std::string lines;
  for (char c : text) {
    if (c == '\n') {
      lines += newline;
    } else {
      lines += c;
    }
  }
  return lines;
}

namespace {

const char* SanitizedBinary() { return std::getenv("ZARVOK_SANITIZED_BINARY"); }

}  // namespace

// The environment variable is read on the first call and the choice then holds for the whole
// process.
const Target& NativeTarget() {
  static const Target target{
      "Linux",  SanitizedBinary() != nullptr ? SanitizedBinary() : ZARVOK_BINARY,
      "zarvok", "",
      "\n",     true,
      false};
  return target;
}

bool RunsUnderAddressSanitizer() {
  return kBuiltWithAddressSanitizer || SanitizedBinary() != nullptr;
}

std::vector<Target> AllTargets() {
  std::vector<Target> targets{NativeTarget()};
#ifdef ZARVOK_WINDOWS_BINARY
  // Standard streams stay text streams on Windows; without a display, boxes
  // return at once and show nothing.
  targets.push_back({"Wine", ZARVOK_WINDOWS_BINARY, "zarvok.exe", "wine", "\r\n", false, true});
#endif
  return targets;
}

// The Windows build is appended last, so back() finds it; in a build without one this is the
// native target.
const Target& WindowsTarget() {
  static const Target target = AllTargets().back();
  return target;
}

namespace {

#ifdef ZARVOK_WINEPREFIX
// One prefix for every run, made once before them; no display, so boxes
// return at once.
class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("WINEPREFIX", ZARVOK_WINEPREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    // Wine spells Unix file names and arguments in the locale's character set.
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
};
// Initialised before main, so the environment is registered before the tests start. GoogleTest
// takes ownership of the object and deletes it.
[[maybe_unused]] const auto* const kWine = ::testing::AddGlobalTestEnvironment(new WineEnvironment);
#endif

}  // namespace

BinarySandbox::BinarySandbox(const Target& target) : target_(target) {
  std::string pattern = (fs::temp_directory_path() / "zarvok-e2e-XXXXXX").string();
  // mkdtemp overwrites the X's in place, hence the writable string; the unique name keeps tests
  // running at the same time apart.
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  root_ = made;
  fs::create_directories(bin_dir());
  fs::copy_file(target_.binary, bin_dir() / target_.binary_name);
}

std::string BinarySandbox::shown_out_dir() const {
  if (!target_.writes_beside_binary) return "./";
  // Wine shows the Unix file system as drive Z:.
  std::string shown = "Z:" + bin_dir().string() + "/";
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

BinarySandbox::~BinarySandbox() {
  // The overload with an error code does not throw, as an exception leaving a destructor would end
  // the test process.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

namespace {

// A file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

RunResult BinarySandbox::Run(const std::vector<std::string>& args, const fs::path& cwd) const {
  return RunWrapped({}, args, cwd);
}

RunResult BinarySandbox::RunWrapped(const std::vector<std::string>& wrapper,
                                    const std::vector<std::string>& args,
                                    const fs::path& cwd) const {
  const fs::path out_path = root_ / ".stdout";
  const fs::path err_path = root_ / ".stderr";
  const std::string binary = (bin_dir() / target_.binary_name).string();
  const std::string& launcher = target_.launcher;
  const std::string directory = (cwd.empty() ? root_ : cwd).string();

  std::vector<char*> argv;
  // Room for the launcher, the program and the closing null pointer. argv only borrows the
  // strings' characters, so they must stay unchanged until the child has started.
  argv.reserve(wrapper.size() + args.size() + 3);
  for (const std::string& word : wrapper) argv.push_back(const_cast<char*>(word.c_str()));
  if (!launcher.empty()) argv.push_back(const_cast<char*>(launcher.c_str()));
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input is at its end from the start, so a child that reads it does not wait. Output goes to
  // files because nothing is read before waitpid, and a full pipe would block the child for good.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  RunResult result;
  // The "p" variant searches PATH, which lets a wrapper or launcher be a bare name such as "wine".
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is reported as a shell would: SIGABRT, 6, gives 134.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadText(out_path);
  result.err = ReadText(err_path);
  return result;
}

// Standard output and error share the one terminal, so both arrive mixed in result.out and
// result.err stays empty. By default the terminal also turns "\n" into "\r\n".
RunResult BinarySandbox::RunInTerminal(const std::vector<std::string>& args, const fs::path& cwd,
                                       const std::vector<std::string>& wrapper) const {
  // Long enough for any run here; a run that waits for a key never ends.
  constexpr int kGuardMilliseconds = 20000;
  const std::string binary = (bin_dir() / target_.binary_name).string();
  const std::string directory = (cwd.empty() ? root_ : cwd).string();
  std::vector<char*> argv;
  argv.reserve(wrapper.size() + args.size() + 3);
  for (const std::string& word : wrapper) argv.push_back(const_cast<char*>(word.c_str()));
  if (!target_.launcher.empty()) argv.push_back(const_cast<char*>(target_.launcher.c_str()));
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  RunResult result;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) return result;
  if (pid == 0) {
    // If either call fails the child must not go on as a second copy of the test program. _exit
    // skips the exit handlers and stream buffers inherited from the parent.
    if (chdir(directory.c_str()) == 0) execvp(argv[0], argv.data());
    _exit(127);
  }
  char buffer[4096];
  bool killed = false;
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    // The guard starts anew on each pass, so it limits the silence between outputs and not the
    // whole run.
    const int polled = poll(&ready, 1, kGuardMilliseconds);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    // Reading while the child runs is necessary: the terminal's buffer is small, and a child that
    // filled it would stall.
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child and its descendants closed the terminal
    result.out.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  // Collects a killed child too, so that no zombie stays behind. The terminal is closed only
  // afterwards, since closing it earlier could hang up a child that is still finishing.
  waitpid(pid, &status, 0);
  close(terminal);
  if (killed) {
    // No exit status can be -1, so a timeout is distinct from each way the program can end by
    // itself.
    result.status = -1;
  } else {
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace zarvok::testing
