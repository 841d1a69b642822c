#include "platform/temporary_name_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

namespace zarvok {
namespace {

constexpr std::string_view kPrefix = ".zarvok-";
constexpr std::string_view kSuffix = ".part";

// Who made a temporary file, as its name tells.
struct Maker {
  long pid = 0;
  unsigned long long start = 0;  // clock ticks after boot
  std::uint64_t place = 0;       // boot and namespace; 0 when unknown
  bool operator==(const Maker&) const = default;
};

std::string NameOf(const Maker& maker, std::uint64_t counter) {
  char name[96];
  std::snprintf(name, sizeof(name), ".zarvok-%ld-%llu-%016" PRIx64 "-%" PRIx64 ".part", maker.pid,
                maker.start, maker.place, counter);
  return name;
}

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
  const std::size_t close_paren = stat->rfind(')');
  if (close_paren == std::string::npos) return std::nullopt;
  const char* field = stat->c_str() + close_paren + 1;
  constexpr int kFieldsBeforeStart = 19;  // fields 3 to 21
  for (int skipped = 0; skipped < kFieldsBeforeStart; ++skipped) {
    while (*field == ' ') ++field;
    while (*field != ' ' && *field != '\0') ++field;
  }
  unsigned long long start = 0;
  if (std::sscanf(field, " %llu", &start) != 1) return std::nullopt;
  return start;
}

std::optional<unsigned long long> StartTimeOfPid(long pid) {
  char path[48];
  std::snprintf(path, sizeof(path), "/proc/%ld/stat", pid);
  return StartTimeOf(path);
}

std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes) {
  constexpr std::uint64_t kPrime = 0x100000001b3;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

// This process, worked out once: a system call per file is a cost that shows.
Maker ComputeOwn() {
  Maker own;
  own.pid = static_cast<long>(getpid());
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
  std::uint64_t place = Fnv1a(0xcbf29ce484222325, *boot);
  const std::string name_space =
      std::to_string(pid_namespace.st_dev) + ":" + std::to_string(pid_namespace.st_ino);
  place = Fnv1a(place, name_space);
  own.place = place == 0 ? 1 : place;
  return own;
}

const Maker& Own() {
  static const Maker own = ComputeOwn();
  return own;
}

// The digits of `text` from `*at` up to the next dash, as a number in
// `base`; the one right spelling is checked afterwards, by spelling the name
// again.
bool ParseNumber(std::string_view text, std::size_t* at, int base, unsigned long long* value) {
  const std::size_t end = text.find('-', *at);
  if (end == std::string_view::npos || end == *at || end - *at > 20) return false;
  const std::string digits(text.substr(*at, end - *at));
  char* parsed_end = nullptr;
  errno = 0;
  *value = std::strtoull(digits.c_str(), &parsed_end, base);
  if (errno != 0 || parsed_end != digits.c_str() + digits.size()) return false;
  *at = end + 1;
  return true;
}

// The maker of a name of exactly our form, and only of that form.
std::optional<Maker> MakerOf(std::string_view name) {
  constexpr std::size_t kLongest = 90;
  if (name.size() > kLongest || name.size() < kPrefix.size() + kSuffix.size() ||
      name.substr(0, kPrefix.size()) != kPrefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  // "PID-START-PLACE-N-": each field ends at a dash.
  std::string fields(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
  fields += '-';
  std::size_t at = 0;
  unsigned long long pid = 0;
  unsigned long long start = 0;
  unsigned long long place = 0;
  unsigned long long counter = 0;
  if (!ParseNumber(fields, &at, 10, &pid) || !ParseNumber(fields, &at, 10, &start) ||
      !ParseNumber(fields, &at, 16, &place) || !ParseNumber(fields, &at, 16, &counter) ||
      at != fields.size() || pid == 0 || pid > 0x7fffffff) {
    return std::nullopt;
  }
  const Maker maker{static_cast<long>(pid), start, place};
  if (NameOf(maker, counter) != name) return std::nullopt;
  return maker;
}

// True only when no live process can be the maker.
bool MakerIsGone(const Maker& maker) {
  const Maker& own = Own();
  if (own.place == 0 || maker.place != own.place) return false;
  if (maker.pid == own.pid) return maker.start != own.start;
  if (kill(static_cast<pid_t>(maker.pid), 0) != 0 && errno == ESRCH) return true;
  const std::optional<unsigned long long> start = StartTimeOfPid(maker.pid);
  return start && *start != maker.start;
}

}  // namespace

std::string NextTemporaryName() {
  static std::atomic<std::uint64_t> counter{0};
  return NameOf(Own(), counter.fetch_add(1, std::memory_order_relaxed));
}

void RemoveStaleTemporaries(int directory) {
  if (Own().place == 0) return;
  struct stat info {};
  if (fstat(directory, &info) != 0) return;
  {
    static std::mutex mutex;
    static std::set<std::pair<dev_t, ino_t>> looked_through;
    std::lock_guard<std::mutex> lock(mutex);
    if (!looked_through.emplace(info.st_dev, info.st_ino).second) return;
  }
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return;
  }
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    const std::optional<Maker> maker = MakerOf(name);
    if (!maker || !MakerIsGone(*maker)) continue;
    struct stat file {};
    if (fstatat(directory, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(file.st_mode) || file.st_uid != user) {
      continue;
    }
    unlinkat(directory, entry->d_name, 0);
  }
  closedir(entries);
}

}  // namespace zarvok
