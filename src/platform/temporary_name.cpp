#include "platform/temporary_name.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace zarvok {
namespace {

constexpr std::string_view kPrefix = ".zarvok-";
constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kLongestName = 90;
constexpr std::size_t kMostDigits = 20;
constexpr std::uint64_t kLargestPid = 0xFFFFFFFF;

// The digits of `text` from `*at` up to the next dash, as a number in
// `base`; the one right spelling is checked afterwards, by spelling the name
// again.
bool ParseNumber(std::string_view text, std::size_t* at, int base, std::uint64_t* value) {
  const std::size_t end = text.find('-', *at);
  if (end == std::string_view::npos || end == *at || end - *at > kMostDigits) return false;
  const std::string digits(text.substr(*at, end - *at));
  char* parsed_end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(digits.c_str(), &parsed_end, base);
  if (errno != 0 || parsed_end != digits.c_str() + digits.size()) return false;
  *value = parsed;
  *at = end + 1;
  return true;
}

// This process, worked out once: a system call per file is a cost that shows.
const TemporaryMaker& Own() {
  static const TemporaryMaker own = ThisProcessAsMaker();
  return own;
}

}  // namespace

std::string TemporaryNameOf(const TemporaryMaker& maker, std::uint64_t counter) {
  char name[kLongestName + 8];
  std::snprintf(name, sizeof(name),
                ".zarvok-%" PRIu64 "-%" PRIu64 "-%016" PRIx64 "-%" PRIx64 ".part", maker.pid,
                maker.start, maker.place, counter);
  return name;
}

bool LooksTemporary(std::string_view name) { return name.substr(0, kPrefix.size()) == kPrefix; }

std::optional<TemporaryMaker> MakerOfTemporaryName(std::string_view name) {
  if (name.size() > kLongestName || name.size() < kPrefix.size() + kSuffix.size() ||
      !LooksTemporary(name) || name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  // "PID-START-PLACE-N-": each field ends at a dash.
  std::string fields(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
  fields += '-';
  std::size_t at = 0;
  TemporaryMaker maker;
  std::uint64_t counter = 0;
  if (!ParseNumber(fields, &at, 10, &maker.pid) || !ParseNumber(fields, &at, 10, &maker.start) ||
      !ParseNumber(fields, &at, 16, &maker.place) || !ParseNumber(fields, &at, 16, &counter) ||
      at != fields.size() || maker.pid == 0 || maker.pid > kLargestPid) {
    return std::nullopt;
  }
  if (TemporaryNameOf(maker, counter) != name) return std::nullopt;
  return maker;
}

std::string NextTemporaryName() {
  static std::atomic<std::uint64_t> counter{0};
  return TemporaryNameOf(Own(), counter.fetch_add(1, std::memory_order_relaxed));
}

bool MakerIsGone(const TemporaryMaker& maker, const TemporaryMaker& own,
                 bool (*process_is_gone)(const TemporaryMaker&)) {
  // Ids and start times mean something only where they were given.
  if (own.place == 0 || maker.place != own.place) return false;
  if (maker.pid == own.pid) return maker.start != own.start;
  return process_is_gone(maker);
}

bool IsStaleTemporaryName(std::string_view name) {
  if (!LooksTemporary(name)) return false;
  const std::optional<TemporaryMaker> maker = MakerOfTemporaryName(name);
  return maker && MakerIsGone(*maker, Own(), ProcessIsGone);
}

}  // namespace zarvok
