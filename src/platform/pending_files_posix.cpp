#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/pending_files.h"
#include "platform/process.h"
#include "platform/unnamed_file.h"

namespace zarvok {
namespace {

constexpr std::size_t kNameSize = 96;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kOutOfMemoryStatus = 1;  // the run did not go to its end

// Read by the signal handler: plain atomics and fixed buffers only. A slot
// is taken, and its name written, only while `creating` counts its creation.
struct Pending {
  std::atomic<bool> taken{false};
  std::atomic<int> directory{-1};  // published after the name is written
  char name[kNameSize] = {};
};
Pending pending[kPendingFileSlots];

// Creations under way: the handler waits until none is left, and none
// starts once it runs, so that no file comes to exist unnoted behind its
// back. A handler that interrupts a creation on its own thread cannot wait
// for it: it leaves the signal to that creation's end instead. (This costs
// no system call per file, unlike blocking the signals around each one.)
std::atomic<int> creating{0};
std::atomic<bool> ending{false};
std::atomic<int> deferred_signal{0};
std::atomic<bool> awaiting_creations{false};
std::atomic<void (*)()> creation_hook{nullptr};
// Static TLS: the handler's read never allocates.
[[gnu::tls_model("initial-exec")]] thread_local std::atomic<bool> creating_here{false};

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

[[noreturn]] void WaitForTheEnd() {
  for (;;) pause();
}

// Async-signal-safe: the caller has made sure that no creation is under way.
void RemoveAll() {
  for (Pending& slot : pending) {
    const int directory = slot.directory.load(std::memory_order_acquire);
    if (directory >= 0) unlinkat(directory, slot.name, 0);
  }
}

// Async-signal-safe throughout.
[[noreturn]] void RemoveAllAndExit(int signal_number) {
  if (ending.exchange(true)) WaitForTheEnd();  // another thread ends the run
  while (creating.load() != 0) {
    awaiting_creations.store(true);
    poll(nullptr, 0, 1);
  }
  RemoveAll();
  // A quit leaves no core behind: there is nothing in it to look at.
  if (signal_number == SIGQUIT) _exit(128 + signal_number);
  // Ended by the signal itself, so that a shell's loop stops too.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  raise(signal_number);
  pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
  _exit(128 + signal_number);
}

// An allocation that fails ends the run with a line, not an abort; nothing
// here allocates. Its line is worded here: the Reporter needs memory to build one.
void RemoveAllWhenOutOfMemory() {
  static constexpr char kLine[] = "zarvok: out of memory; stopped\n";
  if (ending.exchange(true)) WaitForTheEnd();
  while (creating.load() != 0) poll(nullptr, 0, 1);
  RemoveAll();
  ssize_t ignored = write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
  static_cast<void>(ignored);
  _exit(kOutOfMemoryStatus);
}

void OnEndingSignal(int signal_number) {
  if (creating_here.load()) {
    deferred_signal.store(signal_number);
    return;
  }
  RemoveAllAndExit(signal_number);
}

PendingSlot TakeSlot() {
  for (int i = 0; i < kPendingFileSlots; ++i) {
    bool expected = false;
    if (pending[i].taken.compare_exchange_strong(expected, true)) return i;
  }
  return -1;
}

// Notes `name` in `directory` and runs `make`, which makes the file there
// and returns a descriptor, 0 or -1 with errno, as one step for the handler.
template <typename Make>
int NoteAndMake(int directory, const std::string& name, PendingSlot* slot, Make make) {
  *slot = -1;
  if (name.size() >= kNameSize) {
    errno = ENAMETOOLONG;
    return -1;
  }
  creating_here.store(true);
  creating.fetch_add(1);
  if (ending.load()) {
    creating.fetch_sub(1);
    creating_here.store(false);
    WaitForTheEnd();
  }
  int made = -1;
  const PendingSlot taken = TakeSlot();
  if (taken < 0) {
    errno = EMFILE;  // more files at once than jobs: not reached
  } else {
    // Noted before it exists: the handler never finds a file it was not told of.
    std::memcpy(pending[taken].name, name.c_str(), name.size() + 1);
    pending[taken].directory.store(directory, std::memory_order_release);
    made = make();
    if (made < 0) {
      const int error = errno;
      RemovePendingFile(taken);
      errno = error;
    } else if (void (*hook)() = creation_hook.load(); hook != nullptr) {
      hook();
    }
  }
  creating.fetch_sub(1);
  creating_here.store(false);
  // A signal that came meanwhile on this thread ends the run now, with the
  // others blocked as in the handler, so that none stops it halfway.
  if (const int signal_number = deferred_signal.exchange(0); signal_number != 0) {
    const sigset_t blocked = EndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    RemoveAllAndExit(signal_number);
  }
  if (made >= 0) *slot = taken;
  return made;
}

}  // namespace

int CreatePendingFile(int directory, const std::string& name, PendingSlot* slot) {
  return NoteAndMake(directory, name, slot, [&] {
    return openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
  });
}

int NamePendingFile(int fd, int directory, const std::string& name, PendingSlot* slot) {
  return NoteAndMake(directory, name, slot,
                     [&] { return NameUnnamedFile(fd, directory, name.c_str()); });
}

void SetCreationHook(void (*hook)()) { creation_hook.store(hook); }

bool HandlerAwaitsCreations() { return awaiting_creations.load(); }

void RemovePendingFile(PendingSlot slot) {
  if (slot < 0) return;
  pending[slot].directory.store(-1, std::memory_order_release);
  pending[slot].taken.store(false, std::memory_order_release);
}

void EndAsClosedPipe() {
  // As in the handlers: no ending signal stops the removal halfway.
  const sigset_t blocked = EndingSignalSet();
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  RemoveAllAndExit(SIGPIPE);
}

void RemovePendingFilesOnInterrupt() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    IgnoreWriteSignals();
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESTART;  // a creation that the signal waits for goes on
    action.sa_mask = EndingSignalSet();
    for (int signal_number : kEndingSignals) {
      struct sigaction inherited {};
      // Ignored from the start (nohup, a background job): it stays ignored.
      if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
        continue;
      }
      sigaction(signal_number, &action, nullptr);
    }
    std::set_new_handler(RemoveAllWhenOutOfMemory);
  });
}

}  // namespace zarvok
