#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <map>
#include <mutex>
#include <new>
#include <string>

#include "platform/pending_files.h"
#include "platform/utf16_win32.h"

namespace zarvok {
namespace {

// The console's control handler runs on a thread of its own, so a lock is
// allowed here, unlike in a POSIX signal handler.
std::mutex pending_mutex;
std::map<PendingSlot, std::wstring> pending;  // native paths
PendingSlot next_slot = 0;

constexpr UINT kInterruptedStatus = 130;  // 128 + SIGINT, as on POSIX
constexpr UINT kClosedStatus = 129;       // 128 + SIGHUP
constexpr UINT kOutOfMemoryStatus = 1;    // the run did not go to its end

BOOL WINAPI RemoveAllAndExit(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
      event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(pending_mutex);
    for (const auto& [slot, path] : pending) DeleteFileW(path.c_str());
    pending.clear();
  }
  ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kInterruptedStatus
                                                                 : kClosedStatus);
}

// An allocation that fails ends the run with a line, not an abort. The lock
// is only tried: the failure may have come while it was held.
void RemoveAllWhenOutOfMemory() {
  static constexpr char kLine[] = "zarvok: out of memory; stopped\r\n";
  if (pending_mutex.try_lock()) {
    for (const auto& [slot, path] : pending) DeleteFileW(path.c_str());
    pending_mutex.unlock();
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof(kLine) - 1, &written, nullptr);
  ExitProcess(kOutOfMemoryStatus);
}

}  // namespace

PendingSlot AddPendingFile(const char* name, long directory) {
  static_cast<void>(directory);
  std::lock_guard<std::mutex> lock(pending_mutex);
  const PendingSlot slot = next_slot++;
  pending.emplace(slot, Utf8ToWide(name));
  return slot;
}

void RemovePendingFile(PendingSlot slot) {
  std::lock_guard<std::mutex> lock(pending_mutex);
  pending.erase(slot);
}

void RemovePendingFilesOnInterrupt() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    SetConsoleCtrlHandler(RemoveAllAndExit, TRUE);
    std::set_new_handler(RemoveAllWhenOutOfMemory);
  });
}

}  // namespace zarvok
