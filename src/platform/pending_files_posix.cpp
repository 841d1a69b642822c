#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/pending_files.h"

namespace zarvok {
namespace {

constexpr int kSlots = 256;
constexpr std::size_t kNameSize = 64;
constexpr int kOutOfMemoryStatus = 1;  // the run did not go to its end

// Read by the signal handler: plain atomics and fixed buffers only.
struct Pending {
  std::atomic<bool> taken{false};
  std::atomic<int> directory{-1};  // published after the name is written
  char name[kNameSize] = {};
};
Pending pending[kSlots];

void RemoveAll() {
  for (Pending& slot : pending) {
    const int directory = slot.directory.load(std::memory_order_acquire);
    if (directory >= 0) unlinkat(directory, slot.name, 0);
  }
}

void RemoveAllAndExit(int signal_number) {
  RemoveAll();
  _exit(128 + signal_number);
}

// An allocation that fails ends the run with a line, not an abort; nothing
// here allocates.
void RemoveAllWhenOutOfMemory() {
  static constexpr char kLine[] = "zarvok: out of memory; stopped\n";
  RemoveAll();
  ssize_t ignored = write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
  static_cast<void>(ignored);
  _exit(kOutOfMemoryStatus);
}

}  // namespace

PendingSlot AddPendingFile(const char* name, long directory) {
  const std::size_t length = std::strlen(name);
  if (length >= kNameSize) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!pending[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(pending[i].name, name, length + 1);
    pending[i].directory.store(static_cast<int>(directory), std::memory_order_release);
    return i;
  }
  return -1;
}

void RemovePendingFile(PendingSlot slot) {
  if (slot < 0) return;
  pending[slot].directory.store(-1, std::memory_order_release);
  pending[slot].taken.store(false, std::memory_order_release);
}

void RemovePendingFilesOnInterrupt() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = RemoveAllAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      sigaddset(&action.sa_mask, signal_number);
    }
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
    std::set_new_handler(RemoveAllWhenOutOfMemory);
  });
}

}  // namespace zarvok
