#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "platform/file_removal.h"
#include "platform/pending_files.h"

namespace zarvok {
namespace {

// The console's control handler runs on a thread of its own, so a lock is
// allowed here, unlike in a POSIX signal handler.
std::mutex pending_mutex;
std::condition_variable creations_done;
struct Pending {
  HANDLE directory;
  std::wstring name;
  std::wstring path;  // native, for the removal that may not allocate
};
std::map<PendingSlot, Pending> pending;
PendingSlot next_slot = 0;
int creating = 0;     // files noted whose creation is under way
bool ending = false;  // no creation starts once the handler runs

constexpr UINT kInterruptedStatus = 130;  // 128 + SIGINT, as on POSIX
constexpr UINT kClosedStatus = 129;       // 128 + SIGHUP
constexpr UINT kOutOfMemoryStatus = 1;    // the run did not go to its end

constexpr UINT kClosedPipeStatus = 1;  // a console tool whose reader is gone fails

// No creation starts from now on, and every file noted is removed.
void RemoveAll() {
  std::unique_lock<std::mutex> lock(pending_mutex);
  ending = true;
  creations_done.wait(lock, [] { return creating == 0; });
  for (const auto& [slot, file] : pending) {
    RemoveFileEntry(file.directory, file.name, Removal::kOwnFile);
  }
  pending.clear();
}

BOOL WINAPI RemoveAllAndExit(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
      event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  RemoveAll();
  ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kInterruptedStatus
                                                                 : kClosedStatus);
}

// An allocation that fails ends the run with a line, not an abort. The lock
// is only tried: the failure may have come while it was held. Its line is
// worded here: the Reporter needs memory to build one. Files go by their
// paths: the removal that checks what stands at a name needs memory too.
void RemoveAllWhenOutOfMemory() {
  static constexpr char kLine[] = "zarvok: out of memory; stopped\r\n";
  if (pending_mutex.try_lock()) {
    for (const auto& [slot, file] : pending) DeleteFileW(file.path.c_str());
    pending_mutex.unlock();
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof(kLine) - 1, &written, nullptr);
  ExitProcess(kOutOfMemoryStatus);
}

}  // namespace

PendingSlot BeginPendingFile(void* directory, const std::wstring& name, const std::wstring& path) {
  std::unique_lock<std::mutex> lock(pending_mutex);
  // The run is ending: the handler exits the process meanwhile.
  if (ending) creations_done.wait(lock, [] { return false; });
  const PendingSlot taken = next_slot++;
  // Noted before it exists: the handler never misses a file.
  pending.emplace(taken, Pending{directory, name, path});
  ++creating;
  return taken;
}

void EndPendingCreation(PendingSlot* slot, bool created) {
  const DWORD error = GetLastError();
  {
    std::lock_guard<std::mutex> lock(pending_mutex);
    --creating;
    if (!created) pending.erase(*slot);
  }
  creations_done.notify_all();
  if (!created) *slot = -1;
  SetLastError(error);
}

void RemovePendingFile(PendingSlot slot) {
  if (slot < 0) return;
  std::lock_guard<std::mutex> lock(pending_mutex);
  pending.erase(slot);
}

void EndAsClosedPipe() {
  RemoveAll();
  // Ended outright, as a signal would: ExitProcess would first stop the other
  // workers wherever they are (in the heap's lock, say) and then run the
  // runtime's clean-up, which can wait for such a lock forever.
  TerminateProcess(GetCurrentProcess(), kClosedPipeStatus);
  ExitProcess(kClosedPipeStatus);
}

void RemovePendingFilesOnInterrupt() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    SetConsoleCtrlHandler(RemoveAllAndExit, TRUE);
    std::set_new_handler(RemoveAllWhenOutOfMemory);
  });
}

}  // namespace zarvok
