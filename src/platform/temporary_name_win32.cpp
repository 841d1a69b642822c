#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/file_removal.h"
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

constexpr std::uint64_t kPrime = 0x100000001b3;

std::uint64_t Fnv1a(std::uint64_t hash, std::wstring_view text) {
  for (wchar_t c : text) {
    hash ^= static_cast<std::uint64_t>(c);
    hash *= kPrime;
  }
  return hash;
}

std::uint64_t Fnv1a(std::uint64_t hash, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) {
    hash ^= (value >> shift) & 0xFF;
    hash *= kPrime;
  }
  return hash;
}

// SYSTEM_TIMEOFDAY_INFORMATION, which the headers leave opaque.
struct TimeOfDay {
  LARGE_INTEGER boot_time;
  LARGE_INTEGER current_time;
  LARGE_INTEGER time_zone_bias;
  ULONG time_zone_id;
  ULONG reserved;
  ULONGLONG boot_time_bias;
  ULONGLONG sleep_time_bias;
};
constexpr auto kSystemTimeOfDayInformation = static_cast<SYSTEM_INFORMATION_CLASS>(3);

// When the ids of processes began to be given: the boot, less the changes
// of the clock since (which move the boot time with them); under Wine, the
// start of the server of this prefix.
std::optional<std::uint64_t> IdsBegan() {
  TimeOfDay time{};
  ULONG length = 0;
  if (NtQuerySystemInformation(kSystemTimeOfDayInformation, &time, sizeof(time), &length) < 0 ||
      time.boot_time.QuadPart == 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(time.boot_time.QuadPart) - time.boot_time_bias;
}

}  // namespace

TemporaryMaker ThisProcessAsMaker() {
  TemporaryMaker own;
  own.pid = GetCurrentProcessId();
  const std::optional<std::uint64_t> created = CreationTimeOf(GetCurrentProcess());
  const std::optional<std::uint64_t> began = IdsBegan();
  wchar_t computer[256];
  DWORD length = sizeof(computer) / sizeof(computer[0]);
  if (!created || !began ||
      GetComputerNameExW(ComputerNamePhysicalDnsFullyQualified, computer, &length) == 0 ||
      length == 0) {
    // The clock keeps the names apart; place 0 says that they can never be
    // judged stale.
    own.start = GetTickCount64();
    return own;
  }
  own.start = *created;
  const std::uint64_t place =
      Fnv1a(Fnv1a(0xcbf29ce484222325, std::wstring_view(computer, length)), *began);
  own.place = place == 0 ? 1 : place;
  return own;
}

bool ProcessIsGone(const TemporaryMaker& maker) {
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

void RemoveStaleTemporaries(void* directory, const std::string& path) {
  {
    static std::mutex mutex;
    static std::set<std::string> looked_through;
    std::lock_guard<std::mutex> lock(mutex);
    if (!looked_through.insert(path).second) return;
  }
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(NativePath(JoinPath(path, ".zarvok-*.part")).c_str(),
                                   FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (IsStaleTemporaryName(WideToUtf8(found.cFileName))) {
      RemoveFileEntry(directory, found.cFileName, Removal::kLeftover);
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

}  // namespace zarvok
