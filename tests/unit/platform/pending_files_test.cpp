// A signal that lands while a file is being created: the run still ends
// with the signal and leaves no file behind, whichever thread takes it. The
// signal is raised inside the creation itself, through the creation hook, in
// a child process that the signal ends.
#include "platform/pending_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zarvok {
namespace {

namespace fs = std::filesystem;

int directory = -1;                // where the child creates its file
pthread_t taker;                   // the thread that takes the signal, when not the creator
constexpr int kGuardSeconds = 20;  // a child that hangs ends by SIGALRM instead

void RaiseHere() { raise(SIGTERM); }

// The handler on the other thread must wait for this creation: only once it
// does, the creation goes on (and leaves a mark that it did).
void RaiseElsewhereAndGoOnOnceAwaited() {
  pthread_kill(taker, SIGHUP);
  while (!HandlerAwaitsCreations()) sched_yield();
  close(openat(directory, "went-on", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
}

void* TakeSignals(void*) {
  for (;;) pause();
}

[[noreturn]] void CreateWithHook(void (*hook)(), bool taken_elsewhere) {
  alarm(kGuardSeconds);
  RemovePendingFilesOnInterrupt();
  if (taken_elsewhere) {
    pthread_create(&taker, nullptr, TakeSignals, nullptr);
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal_number);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  }
  SetCreationHook(hook);
  PendingSlot slot = -1;
  CreatePendingFile(directory, "a.part", &slot);
  for (;;) pause();
}

std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class PendingFilesTest : public ::testing::Test {
 protected:
  PendingFilesTest() {
    std::string pattern = (fs::temp_directory_path() / "zarvok-pending-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    directory = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~PendingFilesTest() override {
    close(directory);
    fs::remove_all(path_);
  }

  fs::path path_;
};

// On the creating thread the handler cannot wait for the creation: it
// leaves the signal to the creation's end, which removes the file and ends.
TEST_F(PendingFilesTest, ASignalOnTheCreatingThreadEndsTheRunOnceTheCreationEnds) {
  EXPECT_EXIT(CreateWithHook(RaiseHere, false), ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(NamesIn(path_), std::vector<std::string>{});
}

// On another thread the handler waits for the creation under way, and then
// removes the file it made.
TEST_F(PendingFilesTest, AHandlerOnAnotherThreadWaitsForTheCreationUnderWay) {
  EXPECT_EXIT(CreateWithHook(RaiseElsewhereAndGoOnOnceAwaited, true),
              ::testing::KilledBySignal(SIGHUP), "");
  EXPECT_EQ(NamesIn(path_), std::vector<std::string>{"went-on"});
}

}  // namespace
}  // namespace zarvok
