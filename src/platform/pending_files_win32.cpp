#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <map>
#include <mutex>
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
  std::call_once(installed, [] { SetConsoleCtrlHandler(RemoveAllAndExit, TRUE); });
}

}  // namespace zarvok
