#include "names/name_pattern.h"

#include <utility>

#include "util/utf8.h"

namespace zarvok {
namespace {

// One character of a name or a pattern: its code point and its length in
// bytes. A byte that starts no well-formed UTF-8 sequence is a character of
// its own, with a code that no real character has (a lone surrogate half),
// so that it matches '?' and itself only.
struct Character {
  char32_t code = 0;
  std::size_t length = 1;
};

constexpr char32_t kStrayByte = 0xDC00;

Character CharacterAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const std::size_t length = Utf8SequenceLength(text, i);
  if (length == 0) return {kStrayByte + byte(0), 1};
  if (length == 1) return {byte(0), 1};
  // The lead byte keeps 7 - length bits, each continuation byte 6.
  char32_t code = byte(0) & (0x7FU >> length);
  for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (byte(k) & 0x3FU);
  return {code, length};
}

// Matches a "[...]" set at pattern[0] against the character `c`; on success
// `length` is the set's length in the pattern. A '[' without its ']' is an
// ordinary character.
bool MatchSet(std::string_view pattern, char32_t c, std::size_t* length, bool* matched) {
  std::size_t i = 1;
  bool negated = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  bool found = false;
  const std::size_t first = i;
  while (i < pattern.size() && (pattern[i] != ']' || i == first)) {
    const Character low = CharacterAt(pattern, i);
    const std::size_t dash = i + low.length;
    if (dash + 1 < pattern.size() && pattern[dash] == '-' && pattern[dash + 1] != ']') {
      const Character high = CharacterAt(pattern, dash + 1);
      if (low.code <= c && c <= high.code) found = true;
      i = dash + 1 + high.length;
    } else {
      if (low.code == c) found = true;
      i = dash;
    }
  }
  if (i >= pattern.size()) return false;
  *length = i + 1;
  *matched = found != negated;
  return true;
}

// Whether the one-character element at pattern[p] (a literal, '?' or a set)
// takes `c`; `length` gets the element's length in the pattern.
bool MatchOne(std::string_view pattern, std::size_t p, char32_t c, std::size_t* length) {
  bool matched = false;
  if (pattern[p] == '[' && MatchSet(pattern.substr(p), c, length, &matched)) return matched;
  if (pattern[p] == '?') {
    *length = 1;
    return true;
  }
  const Character literal = CharacterAt(pattern, p);
  *length = literal.length;
  return literal.code == c;
}

}  // namespace

// Every element but '*' takes exactly one character and '*' any run, so only
// the last star need ever take more: on a mismatch it takes one character
// more and the pattern after it starts again. Constant memory, and at most
// pattern length times name length steps.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  constexpr std::size_t kNoStar = std::string_view::npos;
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t after_star = kNoStar;  // the pattern after the last star met
  std::size_t star_taken = 0;        // where the name after that star begins
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;  // a run of stars is one
      after_star = p;
      star_taken = n;
      continue;
    }
    const Character c = CharacterAt(name, n);
    std::size_t length = 1;
    if (p < pattern.size() && MatchOne(pattern, p, c.code, &length)) {
      p += length;
      n += c.length;
      continue;
    }
    if (after_star == kNoStar) return false;
    p = after_star;
    star_taken += CharacterAt(name, star_taken).length;
    n = star_taken;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void PatternMatches::Count(std::size_t pattern) {
  if (pattern >= counts_.size()) counts_.resize(pattern + 1, 0);
  ++counts_[pattern];
}

PatternMatches& PatternMatches::operator+=(const PatternMatches& more) {
  if (more.counts_.size() > counts_.size()) counts_.resize(more.counts_.size(), 0);
  for (std::size_t i = 0; i < more.counts_.size(); ++i) counts_[i] += more.counts_[i];
  return *this;
}

EntryFilter::EntryFilter(std::vector<std::string> includes, std::vector<std::string> excludes)
    : includes_(std::move(includes)), excludes_(std::move(excludes)) {}

bool EntryFilter::Takes(std::string_view name, PatternMatches* matches) const {
  bool included = includes_.empty();
  for (std::size_t i = 0; i < includes_.size(); ++i) {
    if (!MatchesPattern(includes_[i], name)) continue;
    included = true;
    matches->Count(i);
  }
  if (!included) return false;
  bool excluded = false;
  for (std::size_t i = 0; i < excludes_.size(); ++i) {
    if (!MatchesPattern(excludes_[i], name)) continue;
    excluded = true;
    matches->Count(includes_.size() + i);
  }
  return !excluded;
}

std::vector<std::string> EntryFilter::UnmatchedIncludes(const PatternMatches& matches) const {
  std::vector<std::string> unmatched;
  for (std::size_t i = 0; i < includes_.size(); ++i) {
    if (matches.Of(i) == 0) unmatched.push_back(includes_[i]);
  }
  return unmatched;
}

std::vector<std::string> EntryFilter::Unmatched(const PatternMatches& matches) const {
  std::vector<std::string> unmatched = UnmatchedIncludes(matches);
  for (std::size_t i = 0; i < excludes_.size(); ++i) {
    if (matches.Of(includes_.size() + i) == 0) unmatched.push_back(excludes_[i]);
  }
  return unmatched;
}

}  // namespace zarvok
