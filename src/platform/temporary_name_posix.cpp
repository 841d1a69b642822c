/*
 * Reads from /proc who this process is and whether another maker still runs, and sweeps leftovers
 * out of a directory. The sweep hands each entry's name to IsStaleTemporaryName and has
 * RemoveFileEntry take away those it calls stale. Start times are compared as well as ids, because
 * the system gives an id out again once its process has ended. Threads share one locked set of the
 * directories already swept.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <utility>

#include "platform/file_removal.h"
#include "platform/temporary_name.h"

namespace zarvok {
namespace {

// The whole of a small file below /proc; nullopt when it cannot be read.
std::optional<std::string> ReadSmallFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  std::string text;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

// Field 22 of /proc/PID/stat, counted after the command name in parentheses
// (which may hold anything, parentheses too).
std::optional<unsigned long long> StartTimeOf(const char* stat_path) {
  const std::optional<std::string> stat = ReadSmallFile(stat_path);
  if (!stat) return std::nullopt;
  // The last ')' ends the command name: in "7 (a) b) S 1" the fields go on at " S 1".
  const std::size_t close_paren = stat->rfind(')');
  if (close_paren == std::string::npos) return std::nullopt;
  const char* field = stat->c_str() + close_paren + 1;
  constexpr int kFieldsBeforeStart = 19;  // fields 3 to 21
  // Each round passes the blanks and one field, so 19 rounds end just before field 22. Text that
  // is too short stops at its '\0', and sscanf then finds no number.
  for (int skipped = 0; skipped < kFieldsBeforeStart; ++skipped) {
    while (*field == ' ') ++field;
    while (*field != ' ' && *field != '\0') ++field;
  }
  unsigned long long start = 0;
  if (std::sscanf(field, " %llu", &start) != 1) return std::nullopt;
  return start;
}

std::optional<unsigned long long> StartTimeOfPid(std::uint64_t pid) {
  char path[48];
  std::snprintf(path, sizeof(path), "/proc/%" PRIu64 "/stat", pid);
  return StartTimeOf(path);
}

std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes) {
  constexpr std::uint64_t kPrime = 0x100000001b3;
  for (char c : bytes) {
    // Without the cast, a negative char would flip the upper bits of the hash too.
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

}  // namespace

TemporaryMaker ThisProcessAsMaker() {
  TemporaryMaker own;
  own.pid = static_cast<std::uint64_t>(getpid());
  const std::optional<unsigned long long> self = StartTimeOf("/proc/self/stat");
  // /proc must be this namespace's: the process finds itself under its own id.
  const std::optional<unsigned long long> by_pid = StartTimeOfPid(own.pid);
  const std::optional<std::string> boot = ReadSmallFile("/proc/sys/kernel/random/boot_id");
  struct stat pid_namespace {};
  if (!self || !by_pid || *self != *by_pid || !boot || boot->empty() ||
      stat("/proc/self/ns/pid", &pid_namespace) != 0) {
    // Random in place of the start time keeps the names apart; place 0 says
    // that they can never be judged stale.
    own.start = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
    return own;
  }
  own.start = *self;
  // Ids and ticks start over with each boot and ids repeat between namespaces, so both go into the
  // tag.
  std::uint64_t place = Fnv1a(0xcbf29ce484222325, *boot);
  const std::string name_space =
      std::to_string(pid_namespace.st_dev) + ":" + std::to_string(pid_namespace.st_ino);
  place = Fnv1a(place, name_space);
  // 0 is kept for an unknown place, so a hash that comes out as 0 becomes 1.
  own.place = place == 0 ? 1 : place;
  return own;
}

bool ProcessIsGone(const TemporaryMaker& maker) {
  // Signal 0 is only a check and sends nothing. An error other than ESRCH, such as EPERM for
  // another user's process, leaves the start time to decide.
  if (kill(static_cast<pid_t>(maker.pid), 0) != 0 && errno == ESRCH) return true;
  const std::optional<unsigned long long> start = StartTimeOfPid(maker.pid);
  return start && *start != maker.start;
}

void RemoveStaleTemporaries(int directory) {
  struct stat info {};
  if (fstat(directory, &info) != 0) return;
  {
    static std::mutex mutex;
    static std::set<std::pair<dev_t, ino_t>> looked_through;
    std::lock_guard<std::mutex> lock(mutex);
    // Device and inode know a directory again through any handle. It is entered before the
    // listing, so one that fails to open is not tried again.
    if (!looked_through.emplace(info.st_dev, info.st_ino).second) return;
  }
  // A description of its own: reading it moves no offset of the caller's handle, and closedir
  // closes only this one.
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    if (IsStaleTemporaryName(entry->d_name)) {
      RemoveFileEntry(directory, entry->d_name, Removal::kLeftover);
    }
  }
  closedir(entries);
}

}  // namespace zarvok
