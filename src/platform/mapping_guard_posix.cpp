/*
 * Keeps a fixed table of mapped address ranges and turns a SIGBUS inside one of them into a page
 * of zeros plus a mark on its slot. GuardMapping installs the handler and publishes a range, and
 * ForgetMapping withdraws it. Threads and the handler share the table without a lock, so the order
 * of the atomic stores matters.
 */
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/mapping_guard.h"

namespace zarvok {
namespace {

constexpr int kSlots = 64;

// Read by the signal handler: plain atomics only.
struct Guarded {
  std::atomic<bool> taken{false};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};  // published last; 0 while the slot is unused
  std::atomic<bool> changed{false};
};
Guarded guarded[kSlots];
struct sigaction previous_action {};

void OnBusError(int signal_number, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Guarded& slot : guarded) {
    const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
    if (end == 0 || address < slot.begin.load() || address >= end) continue;
    // A page of zeros where the file's bytes are gone; the read resumes.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // MAP_FIXED needs a page-aligned start: with 4096-byte pages, a fault at 0x5123 lies 0x123
    // into its page, so the page at 0x5000 is replaced.
    void* start = static_cast<char*>(info->si_addr) - address % page;
    if (mmap(start, page, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) ==
        MAP_FAILED) {
      break;
    }
    slot.changed.store(true);
    return;
  }
  // Not a file of ours: the fault is what it is.
  sigaction(signal_number, &previous_action, nullptr);
  static_cast<void>(context);
  // SA_NODEFER leaves SIGBUS unblocked here, so the restored action takes this signal before the
  // handler returns.
  raise(signal_number);
}

void InstallHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous_action);
  });
}

}  // namespace

GuardedMapping GuardMapping(const void* base, std::size_t size) {
  InstallHandler();
  const auto begin = reinterpret_cast<std::uintptr_t>(base);
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!guarded[i].taken.compare_exchange_strong(expected, true)) continue;
    // Cleared while `end` is still 0, so that a mark left by the slot's last user does not count
    // against the new mapping.
    guarded[i].changed.store(false);
    guarded[i].begin.store(begin);
    guarded[i].end.store(begin + size, std::memory_order_release);
    return i;
  }
  // With the table full the mapping goes unguarded; the other calls accept -1 and do nothing or
  // answer false.
  return -1;
}

void ForgetMapping(GuardedMapping mapping) {
  if (mapping < 0) return;
  // Withdrawn before the slot is offered again: the other way round, this 0 could wipe out the end
  // a new owner had just stored.
  guarded[mapping].end.store(0, std::memory_order_release);
  guarded[mapping].taken.store(false);
}

bool MappingChanged(GuardedMapping mapping) {
  return mapping >= 0 && guarded[mapping].changed.load();
}

bool AnyMappingChanged() {
  for (const Guarded& slot : guarded) {
    if (slot.end.load(std::memory_order_acquire) != 0 && slot.changed.load()) return true;
  }
  return false;
}

void NoteMappingChanged(GuardedMapping mapping) {
  if (mapping >= 0) guarded[mapping].changed.store(true);
}

void NoteMappingChangedAt(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (Guarded& slot : guarded) {
    const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
    if (end != 0 && at >= slot.begin.load() && at < end) slot.changed.store(true);
  }
}

}  // namespace zarvok
