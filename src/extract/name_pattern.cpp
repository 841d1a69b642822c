/*
 * Decides whether an entry name is taken by the include and exclude patterns, and remembers which
 * patterns have matched. EntryFilter tries each name through MatchesPattern, which builds a
 * Matcher for that one pair and asks it about position (0, 0). Matcher recurses over pattern and
 * name positions, keeping each answer in a table, and leaves bracket sets to MatchSet.
 */
#include "extract/name_pattern.h"

#include <utility>

namespace zarvok {
namespace {

// Matches a "[...]" set at pattern[0]; on success `length` is the set's length
// in the pattern. A '[' without its ']' is an ordinary character.
bool MatchSet(std::string_view pattern, char c, std::size_t* length, bool* matched) {
  std::size_t i = 1;
  bool negated = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  bool found = false;
  const std::size_t first = i;
  // A ']' in first place is a member, not the end, so "[]a]" holds ']' and 'a'. A '-' just before
  // the closing ']' is a member too. For "[!a-c]" the range moves i from 2 to 5, and the length is
  // 6.
  while (i < pattern.size() && (pattern[i] != ']' || i == first)) {
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      if (pattern[i] <= c && c <= pattern[i + 2]) found = true;
      i += 3;
    } else {
      if (pattern[i] == c) found = true;
      ++i;
    }
  }
  if (i >= pattern.size()) return false;
  *length = i + 1;
  *matched = found != negated;
  return true;
}

// Whether pattern[p..] matches name[n..]; each (p, n) is worked out once, so
// patterns with several stars stay linear in practice and never blow up.
class Matcher {
 public:
  Matcher(std::string_view pattern, std::string_view name)
      : pattern_(pattern),
        name_(name),
        known_((pattern.size() + 1) * (name.size() + 1), kUnknown) {}

  bool Match(std::size_t p, std::size_t n) {
    // One row per pattern position, each name size + 1 wide, since both ends are positions too.
    // The reference survives the recursion in Work because the table is never resized.
    signed char& known = known_[p * (name_.size() + 1) + n];
    if (known == kUnknown) known = Work(p, n) ? 1 : 0;
    return known == 1;
  }

 private:
  static constexpr signed char kUnknown = -1;

  bool Work(std::size_t p, std::size_t n) {
    if (p == pattern_.size()) return n == name_.size();
    if (pattern_[p] == '*') {
      // A run of stars is one star.
      std::size_t rest = p + 1;
      while (rest < pattern_.size() && pattern_[rest] == '*') ++rest;
      // The star takes k - n characters, from none up to the whole rest of the name, so k == name
      // size must still be tried before giving up.
      for (std::size_t k = n;; ++k) {
        if (Match(rest, k)) return true;
        if (k == name_.size()) return false;
      }
    }
    if (n == name_.size()) return false;
    std::size_t length = 1;
    bool matched = false;
    // When the set has no ']', MatchSet leaves length at 1 and the '[' is compared as itself in
    // the last branch.
    if (pattern_[p] == '[' && MatchSet(pattern_.substr(p), name_[n], &length, &matched)) {
      // matched as a set
    } else if (pattern_[p] == '?') {
      matched = true;
    } else {
      matched = pattern_[p] == name_[n];
    }
    return matched && Match(p + length, n + 1);
  }

  std::string_view pattern_;
  std::string_view name_;
  std::vector<signed char> known_;
};

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  return Matcher(pattern, name).Match(0, 0);
}

EntryFilter::EntryFilter(std::vector<std::string> includes, std::vector<std::string> excludes)
    : includes_(std::move(includes)),
      excludes_(std::move(excludes)),
      include_matched_(includes_.size(), false),
      exclude_matched_(excludes_.size(), false) {}

bool EntryFilter::Takes(std::string_view name) {
  bool included = includes_.empty();
  // There is no early exit on a match: every pattern that fits the name must be marked, or
  // Unmatched would name patterns that did match.
  for (std::size_t i = 0; i < includes_.size(); ++i) {
    if (MatchesPattern(includes_[i], name)) included = include_matched_[i] = true;
  }
  if (!included) return false;
  bool excluded = false;
  for (std::size_t i = 0; i < excludes_.size(); ++i) {
    if (MatchesPattern(excludes_[i], name)) excluded = exclude_matched_[i] = true;
  }
  return !excluded;
}

std::vector<std::string> EntryFilter::UnmatchedIncludes() const {
  std::vector<std::string> unmatched;
  for (std::size_t i = 0; i < includes_.size(); ++i) {
    if (!include_matched_[i]) unmatched.push_back(includes_[i]);
  }
  return unmatched;
}

std::vector<std::string> EntryFilter::Unmatched() const {
  std::vector<std::string> unmatched;
  for (std::size_t i = 0; i < includes_.size(); ++i) {
    if (!include_matched_[i]) unmatched.push_back(includes_[i]);
  }
  for (std::size_t i = 0; i < excludes_.size(); ++i) {
    if (!exclude_matched_[i]) unmatched.push_back(excludes_[i]);
  }
  return unmatched;
}

}  // namespace zarvok
