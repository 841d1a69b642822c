#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "platform/native_path_win32.h"
#include "platform/temporary_name.h"
#include "platform/utf16_win32.h"
#include "util/path.h"

namespace zarvok {
namespace {

std::optional<std::uint64_t> CreationTimeOf(HANDLE process) {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (GetProcessTimes(process, &created, &exited, &kernel, &user) == 0) return std::nullopt;
  return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

std::uint64_t Fnv1a(std::wstring_view text) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (wchar_t c : text) {
    hash ^= static_cast<std::uint64_t>(c);
    hash *= 0x100000001b3;
  }
  return hash;
}

// This process, worked out once: a system call per file is a cost that shows.
TemporaryMaker ComputeOwn() {
  TemporaryMaker own;
  own.pid = GetCurrentProcessId();
  const std::optional<std::uint64_t> created = CreationTimeOf(GetCurrentProcess());
  wchar_t computer[256];
  DWORD length = sizeof(computer) / sizeof(computer[0]);
  if (!created ||
      GetComputerNameExW(ComputerNamePhysicalDnsFullyQualified, computer, &length) == 0 ||
      length == 0) {
    // The clock keeps the names apart; place 0 says that they can never be
    // judged stale.
    own.start = GetTickCount64();
    return own;
  }
  own.start = *created;
  const std::uint64_t place = Fnv1a(std::wstring_view(computer, length));
  own.place = place == 0 ? 1 : place;
  return own;
}

const TemporaryMaker& Own() {
  static const TemporaryMaker own = ComputeOwn();
  return own;
}

// True only when no live process can be the maker.
bool MakerIsGone(const TemporaryMaker& maker) {
  const TemporaryMaker& own = Own();
  if (own.place == 0 || maker.place != own.place) return false;
  if (maker.pid == own.pid) return maker.start != own.start;
  HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(maker.pid));
  // No process has that id (one that may not be looked at is taken as live).
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
  const std::optional<std::uint64_t> created = CreationTimeOf(process);
  CloseHandle(process);
  if (!created) return false;
  return *created != maker.start || !running;
}

}  // namespace

std::string NextTemporaryName() {
  static std::atomic<std::uint64_t> counter{0};
  return TemporaryNameOf(Own(), counter.fetch_add(1, std::memory_order_relaxed));
}

void RemoveStaleTemporaries(const std::string& directory) {
  if (Own().place == 0) return;
  {
    static std::mutex mutex;
    static std::set<std::string> looked_through;
    std::lock_guard<std::mutex> lock(mutex);
    if (!looked_through.insert(directory).second) return;
  }
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(NativePath(JoinPath(directory, ".zarvok-*.part")).c_str(),
                                   FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // A link (a reparse point) or a directory is never ours.
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    const std::string name = WideToUtf8(found.cFileName);
    const std::optional<TemporaryMaker> maker = MakerOfTemporaryName(name);
    if (!maker || !MakerIsGone(*maker)) continue;
    DeleteFileW(NativePath(JoinPath(directory, name)).c_str());
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

}  // namespace zarvok
