// A run ended by a signal leaves no temporary file behind; a closed pipe or
// a file size limit is a write failure, not the end of the run; leftovers of
// a run that was killed are removed by a later run. Runs are held at a known
// point by a pipe that the test stops reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "samplekit/crc32.h"
#include "samplekit/deflate.h"
#include "samplekit/zip_writer.h"
#include "support/binary_run.h"
#include "support/expected_wave.h"
#include "support/sample_files.h"

extern char** environ;

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using samplekit::ZipWriter;
using testing::BinarySandbox;
using testing::FilesBelow;
using testing::ReadBytes;
using testing::Target;
using testing::WriteBytes;

// Both ends close when the test is done with them, and neither is handed to
// a run but as its standard output or error.
struct Pipe {
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
    read_end = ends[0];
    write_end = ends[1];
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseRead() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void CloseWrite() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  int read_end = -1;
  int write_end = -1;
};

// Where a run's standard output or error goes: a descriptor, or a file of
// the sandbox when it is -1.
struct Streams {
  int out = -1;
  int err = -1;
};

// Starts the sandbox's binary with `args` from the sandbox root, standard
// input from /dev/null, and the signals at their defaults, as a shell's
// foreground job has them, but for those `ignored`, as nohup leaves them.
pid_t Start(const BinarySandbox& sandbox, const std::vector<std::string>& args, Streams streams,
            const std::vector<int>& ignored = {}) {
  const std::string binary = (sandbox.bin_dir() / sandbox.binary_name()).string();
  const std::string out_file = (sandbox.root() / ".stdout").string();
  const std::string err_file = (sandbox.root() / ".stderr").string();
  std::vector<char*> argv;
  if (!sandbox.launcher().empty()) argv.push_back(const_cast<char*>(sandbox.launcher().c_str()));
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (streams.out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.out, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  if (streams.err >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.err, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addchdir_np(&actions, sandbox.root().c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    sigaddset(&defaults, signal_number);
  }
  // A disposition to ignore is handed down only from this process itself.
  std::vector<struct sigaction> kept(ignored.size());
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (std::size_t i = 0; i < ignored.size(); ++i) {
    sigdelset(&defaults, ignored[i]);
    sigaction(ignored[i], &ignore, &kept[i]);
  }
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  for (std::size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &kept[i], nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The status as a shell gives it: 128 + the signal's number for a run that
// a signal ended.
int Wait(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads up to and with the next line end; "" at the end of the stream.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1) {
    line += c;
    if (c == '\n') break;
  }
  return line;
}

// Reads what is left, and gives it.
std::string ReadRest(int fd) {
  std::string rest;
  char buffer[1 << 16];
  for (ssize_t got = 0; (got = read(fd, buffer, sizeof(buffer))) > 0;) {
    rest.append(buffer, static_cast<std::size_t>(got));
  }
  return rest;
}

// Reads what is left, so that a run held on the pipe goes on to its end.
void Drain(int fd) {
  char buffer[1 << 16];
  while (read(fd, buffer, sizeof(buffer)) > 0) {
  }
}

const std::vector<std::uint8_t> kVictimBytes = {'k', 'e', 'e', 'p'};

bool IsTemporary(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  return name.rfind(".zarvok-", 0) == 0;
}

std::vector<std::string> TemporariesBelow(const fs::path& dir) {
  std::vector<std::string> found;
  for (const std::string& file : FilesBelow(dir)) {
    if (IsTemporary(file)) found.push_back(file);
  }
  return found;
}

// A loose sound entry that --pcm decodes block by block, each block named on
// standard error as not valid while its file is being written: far more
// lines than a pipe holds, so a run whose error pipe is not read stops with
// its temporary file open.
constexpr std::uint32_t kHeldBlocks = 20000;
constexpr std::uint32_t kMonoBlockBytes = 262;
const std::string kHeldInput = std::string(200, 'h') + ".wa_";
const std::string kHeldOutput = std::string(200, 'h') + ".wav";

void WriteHeldInput(const BinarySandbox& sandbox) {
  // Every byte 7: each block's predictor index is one past the last valid.
  WriteBytes(sandbox.root() / kHeldInput,
             testing::FilledSound(1, kHeldBlocks * kMonoBlockBytes, 7));
}

const std::vector<std::string> kHeldArgs = {"-n", "-c", "--pcm", "-o", "out", kHeldInput};

// An earlier file at the name that a held run writes: the run writes beside
// it under a temporary name, to be renamed over it. A file for a name that
// is free is written unnamed, and shows no temporary name at all.
void PutEarlierFile(const fs::path& file) {
  fs::create_directories(file.parent_path());
  WriteBytes(file, kVictimBytes);
}

// Starts a run held with its file open in out/: it has written its first
// line, and cannot commit before its error pipe is read.
pid_t StartHeld(const BinarySandbox& sandbox, Pipe& errors) {
  const pid_t pid = Start(sandbox, kHeldArgs, {-1, errors.write_end});
  errors.CloseWrite();
  EXPECT_NE(ReadLine(errors.read_end), "");
  return pid;
}

struct EndingSignal {
  int number;
  int status;
};

// Each ending signal, sent while the file is half written: it is removed,
// and the status tells which signal it was. Over an earlier file it is
// written under a temporary name, which goes, and the earlier file stays.
TEST(SignalsTest, AnEndingSignalRemovesTheFileBeingWritten) {
  BinarySandbox sandbox;
  WriteHeldInput(sandbox);
  const fs::path out = sandbox.root() / "out";
  for (const EndingSignal signal : {EndingSignal{SIGINT, 130}, EndingSignal{SIGTERM, 143},
                                    EndingSignal{SIGHUP, 129}, EndingSignal{SIGQUIT, 131}}) {
    for (const bool over_earlier : {false, true}) {
      fs::remove_all(out);
      if (over_earlier) PutEarlierFile(out / kHeldOutput);
      const std::vector<std::string> before = FilesBelow(out);
      Pipe errors;
      const pid_t pid = StartHeld(sandbox, errors);
      EXPECT_EQ(TemporariesBelow(out).size(), over_earlier ? 1U : 0U) << signal.number;
      kill(pid, signal.number);
      EXPECT_EQ(Wait(pid), signal.status) << signal.number;
      EXPECT_EQ(FilesBelow(out), before) << signal.number;
      if (over_earlier) {
        EXPECT_EQ(ReadBytes(out / kHeldOutput), kVictimBytes) << signal.number;
      }
    }
  }
}

// Unnamed files are named by their descriptor where the kernel allows it,
// else through their path under /proc (the parameter: the first refused).
class UnnamedFileTest : public ::testing::TestWithParam<bool> {};

// A file for a free name is made with no name, and named only once whole:
// while it is written nothing shows in the output directory, and even a
// signal that no handler sees (SIGKILL) leaves nothing behind.
TEST_P(UnnamedFileTest, AFileForAFreeNameShowsNothingUntilWhole) {
  Target target = testing::NativeTarget();
  if (GetParam()) target.launcher = ZARVOK_REFUSE_LINK_BY_DESCRIPTOR;
  BinarySandbox sandbox(target);
  WriteHeldInput(sandbox);
  const fs::path out = sandbox.root() / "out";
  for (const bool below : {false, true}) {
    fs::remove_all(out);
    // In the output directory itself, and in a directory the run makes.
    std::vector<std::string> args = kHeldArgs;
    if (below) args[4] = "out/made/here";
    Pipe errors;
    const pid_t pid = Start(sandbox, args, {-1, errors.write_end});
    errors.CloseWrite();
    EXPECT_NE(ReadLine(errors.read_end), "");
    EXPECT_EQ(FilesBelow(out), std::vector<std::string>{}) << below;
    kill(pid, SIGKILL);
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);
    EXPECT_EQ(FilesBelow(out), std::vector<std::string>{}) << below;
  }
  // Let to its end, the file appears under its name, whole.
  Pipe errors;
  const pid_t pid = Start(sandbox, kHeldArgs, {-1, errors.write_end});
  errors.CloseWrite();
  Drain(errors.read_end);
  EXPECT_EQ(Wait(pid), 1);
  EXPECT_EQ(FilesBelow(out), std::vector<std::string>{kHeldOutput});
}

INSTANTIATE_TEST_SUITE_P(Namings, UnnamedFileTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThroughProc" : "ByDescriptor";
                         });

// Started with SIGINT and SIGHUP ignored (nohup, a background job), the run
// keeps them ignored and goes on to its end.
TEST(SignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
  BinarySandbox sandbox;
  WriteHeldInput(sandbox);
  Pipe errors;
  const pid_t pid = Start(sandbox, kHeldArgs, {-1, errors.write_end}, {SIGINT, SIGHUP});
  errors.CloseWrite();
  EXPECT_NE(ReadLine(errors.read_end), "");
  kill(pid, SIGINT);
  kill(pid, SIGHUP);
  Drain(errors.read_end);
  EXPECT_EQ(Wait(pid), 1);  // the blocks that could not be decoded
  EXPECT_EQ(FilesBelow(sandbox.root() / "out"), std::vector<std::string>{kHeldOutput});
}

// Many writers at once, ended while they create and commit their files:
// none of their temporary files escapes.
TEST(SignalsTest, AnEndingSignalAmidManyWritersLeavesNoTemporaryFile) {
  BinarySandbox sandbox;
  ZipWriter zip;
  zip.Add("../first", testing::FilledSound(1, 10, 0));  // reported at once: the run has begun
  const std::vector<std::uint8_t> sound = testing::FilledSound(1, 10, 0x11);
  for (int i = 0; i < 40000; ++i) {
    zip.Add("sound/" + std::to_string(i % 16) + "/" + std::to_string(i) + ".wav", sound);
  }
  WriteBytes(sandbox.root() / "many.iwd", zip.Finish());
  for (const char* jobs : {"16", "1"}) {
    for (const EndingSignal signal : {EndingSignal{SIGINT, 130}, EndingSignal{SIGTERM, 143},
                                      EndingSignal{SIGHUP, 129}, EndingSignal{SIGQUIT, 131}}) {
      for (int round = 0; round < 3; ++round) {
        fs::remove_all(sandbox.root() / "out");
        Pipe errors;
        const pid_t pid =
            Start(sandbox, {"-n", "-j", jobs, "-o", "out", "many.iwd"}, {-1, errors.write_end});
        errors.CloseWrite();
        EXPECT_NE(ReadLine(errors.read_end), "");
        kill(pid, signal.number);
        Drain(errors.read_end);
        EXPECT_EQ(Wait(pid), signal.status) << jobs << " jobs, signal " << signal.number;
        EXPECT_EQ(TemporariesBelow(sandbox.root() / "out"), std::vector<std::string>{})
            << jobs << " jobs, signal " << signal.number << ", round " << round;
      }
    }
  }
}

// An archive whose first entries fill any pipe with lines about unsafe
// names, and whose sound entries come after them.
void WriteTalkativeArchive(const BinarySandbox& sandbox,
                           std::vector<std::vector<std::uint8_t>>* sounds) {
  ZipWriter zip;
  for (int i = 0; i < 300; ++i) {
    zip.Add("../" + std::to_string(i) + std::string(1000, 'a'), testing::FilledSound(1, 10, 0));
  }
  for (int i = 0; i < 100; ++i) {
    sounds->push_back(testing::FilledSound(1, 1000, static_cast<std::uint8_t>(i)));
    zip.Add("sound/" + std::to_string(i) + ".wav", sounds->back());
  }
  WriteBytes(sandbox.root() / "talk.iwd", zip.Finish());
}

std::string ReadText(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// A reader that goes away (`| head`, quitting a pager) from the texts of an
// extraction ends nothing: the run stops writing there, writes every file,
// and ends with status 1. (Where standard output is what the run makes, a
// closed pipe ends it: standard_output_test.cpp.)
TEST(SignalsTest, AReaderThatGoesAwayEndsNoRun) {
  BinarySandbox sandbox;
  std::vector<std::vector<std::uint8_t>> sounds;
  WriteTalkativeArchive(sandbox, &sounds);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool out_to_pipe;
    bool err_to_pipe;
  };
  const Case cases[] = {
      {"standard error", {"-n", "-o", "out", "talk.iwd"}, false, true},
      {"both", {"-n", "-o", "out", "talk.iwd"}, true, true},
      {"both, quiet", {"-n", "-q", "-o", "out", "talk.iwd"}, true, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(sandbox.root() / "out");
    Pipe pipe;
    const pid_t pid =
        Start(sandbox, c.args,
              {c.out_to_pipe ? pipe.write_end : -1, c.err_to_pipe ? pipe.write_end : -1});
    pipe.CloseWrite();
    EXPECT_NE(ReadLine(pipe.read_end), "") << c.what;
    pipe.CloseRead();
    EXPECT_EQ(Wait(pid), 1) << c.what;
    EXPECT_EQ(TemporariesBelow(sandbox.root() / "out"), std::vector<std::string>{}) << c.what;
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(ReadBytes(sandbox.root() / ("out/sound/" + std::to_string(i) + ".wav")),
                testing::ExpectedFileFor(sounds[i]))
          << c.what << ": " << i;
    }
  }
}

// Past the file size limit the file fails as on a full disk; the run goes on.
TEST(SignalsTest, TheFileSizeLimitFailsOneFile) {
  BinarySandbox sandbox;
  ZipWriter zip;
  zip.Add("sound/big.wav", testing::FilledSound(1, 20000, 0x66));
  const std::vector<std::uint8_t> small = testing::FilledSound(1, 100, 0x11);
  zip.Add("sound/small.wav", small);
  WriteBytes(sandbox.root() / "a.iwd", zip.Finish());
  const testing::RunResult run = sandbox.RunWrapped(
      {"/bin/sh", "-c", "ulimit -f 16; exec \"$0\" \"$@\""}, {"-n", "-q", "-j", "1", "a.iwd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("sound/big.wav: cannot write sound/big.wav: File too large"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(FilesBelow(sandbox.root() / "sound"), std::vector<std::string>{"small.wav"});
  EXPECT_EQ(ReadBytes(sandbox.root() / "sound/small.wav"), testing::ExpectedFileFor(small));
}

// Field 22 of /proc/self/stat: this process's start time, as the tool
// writes it into its temporary names.
std::string OwnStartTime() {
  const std::string stat = ReadText("/proc/self/stat");
  std::size_t at = stat.rfind(')') + 2;
  for (int field = 3; field < 22; ++field) at = stat.find(' ', at) + 1;
  return stat.substr(at, stat.find(' ', at) - at);
}

// Leftovers of a killed run go with the next run that writes there, once no
// live process can own them; a live run's file, and anything not named
// exactly as the tool names them, stay.
TEST(SignalsTest, LeftoversOfAKilledRunAreRemovedByTheNextRun) {
  BinarySandbox sandbox;
  WriteHeldInput(sandbox);
  const fs::path out = sandbox.root() / "out";
  // Killed with its file half written over an earlier one: nothing could
  // remove its temporary file.
  std::string leftover;
  {
    PutEarlierFile(out / kHeldOutput);
    Pipe errors;
    const pid_t pid = StartHeld(sandbox, errors);
    kill(pid, SIGKILL);
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);
    const std::vector<std::string> left = TemporariesBelow(out);
    ASSERT_EQ(left.size(), 1U);
    leftover = left.front();
  }
  // ".zarvok-PID-START-PLACE-N.part"
  const std::size_t pid_end = leftover.find('-', 8);
  const std::size_t start_end = leftover.find('-', pid_end + 1);
  const std::size_t place_end = leftover.find('-', start_end + 1);
  ASSERT_NE(place_end, std::string::npos) << leftover;
  const std::string place = leftover.substr(start_end + 1, place_end - start_end - 1);
  const std::string own = ".zarvok-" + std::to_string(getpid()) + "-" + OwnStartTime() + "-";
  const std::string reused =
      ".zarvok-" + std::to_string(getpid()) + "-" + OwnStartTime() + "1-" + place + "-1.part";
  std::string other_place = place;
  other_place.back() = other_place.back() == '0' ? '1' : '0';
  const std::vector<std::string> kept = {
      // The killed run's own id and start, given in another place: not its.
      leftover.substr(0, start_end + 1) + other_place + "-5.part",
      own + place + "-1.part",                 // a live process's
      own + std::string(16, '0') + "-1.part",  // another boot or namespace
      own + place + "-01.part",                // not as the tool spells it
      leftover + ".x",
      ".zarvok-0123456789abcdef.part",
      ".zarvok-" + std::to_string(getpid()) + "-" + OwnStartTime() + "1-" + place + "-1.PART",
  };
  for (const std::string& name : kept) WriteBytes(out / name, kVictimBytes);
  WriteBytes(out / reused, kVictimBytes);
  const fs::path outside = sandbox.root() / "outside";
  WriteBytes(outside, kVictimBytes);
  const std::string linked = leftover.substr(0, place_end + 1) + "7.part";
  fs::create_symlink(outside, out / linked);
  const std::string directory = leftover.substr(0, place_end + 1) + "8.part";
  fs::create_directory(out / directory);

  // A live run holds its own temporary file there meanwhile.
  const std::string live_input = "live.wa_";
  fs::copy_file(sandbox.root() / kHeldInput, sandbox.root() / live_input);
  PutEarlierFile(out / "live.wav");
  Pipe live_errors;
  const pid_t live =
      Start(sandbox, {"-n", "-c", "--pcm", "-o", "out", live_input}, {-1, live_errors.write_end});
  live_errors.CloseWrite();
  EXPECT_NE(ReadLine(live_errors.read_end), "");
  std::vector<std::string> live_files;
  for (const std::string& file : TemporariesBelow(out)) {
    if (file.rfind(".zarvok-" + std::to_string(live) + "-", 0) == 0) live_files.push_back(file);
  }
  ASSERT_EQ(live_files.size(), 1U);

  const std::vector<std::uint8_t> good = testing::FilledSound(1, 100, 0x11);
  WriteBytes(sandbox.root() / "good.wa_", good);
  const testing::RunResult next = sandbox.Run({"-n", "-c", "-o", "out", "good.wa_"});
  EXPECT_EQ(next.status, 0) << next.err;

  std::vector<std::string> expected = kept;
  for (const std::string& name : {live_files.front(), linked, directory, std::string("good.wav"),
                                  kHeldOutput, std::string("live.wav")}) {
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(fs::is_symlink(out / linked));
  EXPECT_TRUE(fs::is_directory(out / directory));
  EXPECT_EQ(ReadBytes(outside), kVictimBytes);

  // The live run was not disturbed: it goes on to its end.
  Drain(live_errors.read_end);
  EXPECT_EQ(Wait(live), 1);
  EXPECT_TRUE(fs::exists(out / "live.wav"));
  EXPECT_FALSE(fs::exists(out / live_files.front()));
}

// On each build: the leftover of a killed run goes with the next run, and a
// live run's file stays while that run goes on to its end.
class LeftoversTest : public ::testing::TestWithParam<Target> {};

TEST_P(LeftoversTest, TheNextRunRemovesAKilledRunsFileAndLeavesALiveOne) {
  BinarySandbox sandbox(GetParam());
  WriteHeldInput(sandbox);
  const fs::path out = sandbox.root() / "out";
  // Both runs write over earlier files, so under temporary names.
  PutEarlierFile(out / kHeldOutput);
  PutEarlierFile(out / "live.wav");
  {
    Pipe errors;
    const pid_t pid = StartHeld(sandbox, errors);
    kill(pid, SIGKILL);
    Wait(pid);
  }
  const std::vector<std::string> leftovers = TemporariesBelow(out);
  ASSERT_EQ(leftovers.size(), 1U);
  fs::copy_file(sandbox.root() / kHeldInput, sandbox.root() / "live.wa_");
  Pipe live_errors;
  const pid_t live =
      Start(sandbox, {"-n", "-c", "--pcm", "-o", "out", "live.wa_"}, {-1, live_errors.write_end});
  live_errors.CloseWrite();
  EXPECT_NE(ReadLine(live_errors.read_end), "");
  std::vector<std::string> live_files = TemporariesBelow(out);
  live_files.erase(std::remove(live_files.begin(), live_files.end(), leftovers.front()),
                   live_files.end());
  ASSERT_EQ(live_files.size(), 1U);

  WriteBytes(sandbox.root() / "good.wa_", testing::FilledSound(1, 100, 0x11));
  EXPECT_EQ(sandbox.Run({"-n", "-c", "-o", "out", "good.wa_"}).status, 0);
  EXPECT_EQ(FilesBelow(out),
            (std::vector<std::string>{live_files.front(), "good.wav", kHeldOutput, "live.wav"}));

  Drain(live_errors.read_end);
  EXPECT_EQ(Wait(live), 1);
  EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"good.wav", kHeldOutput, "live.wav"}));
}

// What a directory holds, links as themselves, sorted.
std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The place field of a temporary file's name: ".zarvok-PID-START-PLACE-N.part".
std::string PlaceOf(const std::string& name) {
  const std::size_t pid_end = name.find('-', 8);
  const std::size_t start_end = name.find('-', pid_end + 1);
  const std::size_t place_end = name.find('-', start_end + 1);
  return name.substr(start_end + 1, place_end - start_end - 1);
}

// A symbolic link at a name the clean-up takes for a dead run's leftover:
// the link stays, and so does the file it points at, while the real
// leftover beside it goes.
TEST_P(LeftoversTest, ALinkNamedLikeALeftoverIsLeftAndSoIsItsTarget) {
  BinarySandbox sandbox(GetParam());
  WriteHeldInput(sandbox);
  const fs::path out = sandbox.root() / "out";
  // Over an earlier file, so that the killed run leaves a temporary name.
  PutEarlierFile(out / kHeldOutput);
  {
    Pipe errors;
    const pid_t pid = StartHeld(sandbox, errors);
    kill(pid, SIGKILL);
    Wait(pid);
  }
  const std::vector<std::string> leftovers = TemporariesBelow(out);
  ASSERT_EQ(leftovers.size(), 1U);
  const fs::path victim = sandbox.root() / "outside/victim.wav";
  WriteBytes(victim, kVictimBytes);
  const std::string linked = ".zarvok-999999-1-" + PlaceOf(leftovers.front()) + "-0.part";
  fs::create_symlink(victim, out / linked);

  WriteBytes(sandbox.root() / "good.wa_", testing::FilledSound(1, 100, 0x11));
  EXPECT_EQ(sandbox.Run({"-n", "-c", "-o", "out", "good.wa_"}).status, 0);
  EXPECT_EQ(ReadBytes(victim), kVictimBytes);
  EXPECT_TRUE(fs::is_symlink(out / linked));
  EXPECT_EQ(NamesIn(out), (std::vector<std::string>{linked, "good.wav", kHeldOutput}));
}

// A running entry's temporary file swapped for a link, and then the entry
// fails (a link to a directory stands at its name when it is committed):
// removing the temporary name removes nothing the link leads to.
TEST_P(LeftoversTest, AFailedEntrysTemporaryNameSwappedForALinkRemovesNothingItLeadsTo) {
  BinarySandbox sandbox(GetParam());
  WriteHeldInput(sandbox);
  const fs::path out = sandbox.root() / "out";
  const fs::path victim = sandbox.root() / "outside/victim.wav";
  WriteBytes(victim, kVictimBytes);
  // Over an earlier file, so that the entry is written under a temporary name.
  PutEarlierFile(out / kHeldOutput);
  Pipe errors;
  const pid_t pid = StartHeld(sandbox, errors);
  const std::vector<std::string> writing = TemporariesBelow(out);
  ASSERT_EQ(writing.size(), 1U);
  fs::remove(out / writing.front());
  fs::create_symlink(victim, out / writing.front());
  fs::remove(out / kHeldOutput);
  fs::create_directory_symlink(victim.parent_path(), out / kHeldOutput);
  Drain(errors.read_end);
  EXPECT_EQ(Wait(pid), 1);

  EXPECT_EQ(ReadBytes(victim), kVictimBytes);
  EXPECT_TRUE(fs::is_symlink(out / writing.front()));
  EXPECT_EQ(NamesIn(out), (std::vector<std::string>{writing.front(), kHeldOutput}));
}

INSTANTIATE_TEST_SUITE_P(Builds, LeftoversTest, ::testing::ValuesIn(testing::AllTargets()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return info.param.name;
                         });

// What stands at an entry's name is looked at when the entry is put in
// place: a read-only file that appears there while the entry is written is
// kept, with the system's reason and status 1, in a folder made before the
// run and in one the run made.
class HeldCommitTest : public ::testing::TestWithParam<Target> {
 protected:
  // The system's reason, as Linux and Wine word it.
  const std::string kDenied = GetParam().launcher.empty() ? "Permission denied" : "Access denied";
};

TEST_P(HeldCommitTest, AReadOnlyFileThatAppearsWhileTheEntryIsWrittenIsKept) {
  for (const bool folder_made_before : {true, false}) {
    BinarySandbox sandbox(GetParam());
    WriteHeldInput(sandbox);
    const fs::path out = sandbox.root() / "out";
    if (folder_made_before) fs::create_directory(out);
    Pipe errors;
    const pid_t pid = StartHeld(sandbox, errors);
    WriteBytes(out / kHeldOutput, kVictimBytes);
    fs::permissions(out / kHeldOutput, fs::perms::owner_read | fs::perms::group_read);
    const std::string err = ReadRest(errors.read_end);
    EXPECT_EQ(Wait(pid), 1) << folder_made_before;
    EXPECT_EQ(ReadBytes(out / kHeldOutput), kVictimBytes) << folder_made_before;
    EXPECT_EQ(NamesIn(out), std::vector<std::string>{kHeldOutput}) << folder_made_before;
    const std::size_t line = err.find(kHeldOutput + ": " + kDenied);
    EXPECT_NE(line, std::string::npos)
        << err.substr(err.size() - std::min<std::size_t>(600, err.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, HeldCommitTest, ::testing::ValuesIn(testing::AllTargets()),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return info.param.name;
                         });

#ifdef ZARVOK_WINEPREFIX
// Under Wine, each prefix has a server of its own, which gives process ids
// of its own on one computer.
class WineLeftoversTest : public ::testing::Test {
 protected:
  WineLeftoversTest() : sandbox_(testing::AllTargets().back()) { WriteHeldInput(sandbox_); }

  // Starts a run held with its temporary file open in out/, and names that file.
  pid_t StartLive(Pipe& errors, std::string* file) {
    fs::copy_file(sandbox_.root() / kHeldInput, sandbox_.root() / "live.wa_",
                  fs::copy_options::overwrite_existing);
    const pid_t live =
        Start(sandbox_, {"-n", "-c", "--pcm", "-o", "out", "live.wa_"}, {-1, errors.write_end});
    errors.CloseWrite();
    EXPECT_NE(ReadLine(errors.read_end), "");
    const std::vector<std::string> files = TemporariesBelow(out());
    EXPECT_EQ(files.size(), 1U);
    if (!files.empty()) *file = files.front();
    return live;
  }

  fs::path out() const { return sandbox_.root() / "out"; }

  BinarySandbox sandbox_;
};

// A run from another prefix into the same folder takes no live run's file
// for a dead one's, whatever ids the two servers gave.
TEST_F(WineLeftoversTest, ARunFromAnotherPrefixLeavesALiveRunsFileAlone) {
  const fs::path other_prefix = sandbox_.root() / "other-prefix";
  fs::copy(ZARVOK_WINEPREFIX, other_prefix,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  Pipe errors;
  std::string live_file;
  const pid_t live = StartLive(errors, &live_file);
  ASSERT_FALSE(live_file.empty());

  WriteBytes(sandbox_.root() / "good.wa_", testing::FilledSound(1, 100, 0x11));
  const testing::RunResult other = sandbox_.RunWrapped(
      {"env", "WINEPREFIX=" + other_prefix.string()}, {"-n", "-c", "-o", "out", "good.wa_"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{live_file, "good.wav"}));

  Drain(errors.read_end);
  EXPECT_EQ(Wait(live), 1);
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{"good.wav", "live.wav"}));
  sandbox_.RunWrapped({"env", "WINEPREFIX=" + other_prefix.string(), "wineserver", "-k"}, {});
}

// A file that a live writer holds is never removed, even under a name that
// says its maker is gone: the clean-up's open shares no writing, and the
// system refuses it.
TEST_F(WineLeftoversTest, AFileALiveWriterHoldsIsNeverRemoved) {
  Pipe errors;
  std::string live_file;
  const pid_t live = StartLive(errors, &live_file);
  ASSERT_FALSE(live_file.empty());
  const std::string dead_name = ".zarvok-999999-1-" + PlaceOf(live_file) + "-0.part";
  fs::rename(out() / live_file, out() / dead_name);

  WriteBytes(sandbox_.root() / "good.wa_", testing::FilledSound(1, 100, 0x11));
  EXPECT_EQ(sandbox_.Run({"-n", "-c", "-o", "out", "good.wa_"}).status, 0);
  EXPECT_EQ(FilesBelow(out()), (std::vector<std::string>{dead_name, "good.wav"}));

  // A removal asked for meanwhile would take it once the writer lets go.
  Drain(errors.read_end);
  EXPECT_EQ(Wait(live), 1);
  EXPECT_TRUE(fs::exists(out() / dead_name));
}
// Ctrl+C (SIGINT, as Wine passes it on) while the file is written removes
// the temporary file, and nothing that a link put in its place leads to.
TEST_F(WineLeftoversTest, AnInterruptRemovesTheFileAndNothingALinkInItsPlaceLeadsTo) {
  {
    Pipe errors;
    std::string live_file;
    const pid_t live = StartLive(errors, &live_file);
    kill(live, SIGINT);
    Drain(errors.read_end);
    EXPECT_EQ(Wait(live), 130);
    EXPECT_EQ(NamesIn(out()), std::vector<std::string>{});
  }
  Pipe errors;
  std::string live_file;
  const pid_t live = StartLive(errors, &live_file);
  ASSERT_FALSE(live_file.empty());
  const fs::path victim = sandbox_.root() / "outside/victim.wav";
  WriteBytes(victim, kVictimBytes);
  fs::remove(out() / live_file);
  fs::create_symlink(victim, out() / live_file);
  kill(live, SIGINT);
  Drain(errors.read_end);
  EXPECT_EQ(Wait(live), 130);
  EXPECT_EQ(ReadBytes(victim), kVictimBytes);
  EXPECT_EQ(NamesIn(out()), std::vector<std::string>{live_file});
}
#endif

}  // namespace
}  // namespace zarvok
