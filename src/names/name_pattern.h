// Shell-style patterns over entry names, as ZIP tools match them: '*' is any
// run of characters and '?' any one, '/' included ('**' means the same as
// '*'); "[...]" is a set ("[!...]" or "[^...]" its complement, "a-z" a range).
// Names and patterns are UTF-8, and each of these works on characters: '?'
// takes "é" whole, and a set or a range holds characters, not bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarvok {

// Whether `name` matches `pattern` whole. Takes constant memory, and at most
// pattern length times name length steps.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// How many names each pattern of an EntryFilter matched, its include patterns
// first, then its exclude patterns: counted per archive, summed by the driver.
class PatternMatches {
 public:
  void Count(std::size_t pattern);
  // 0 for a pattern never counted.
  std::uint64_t Of(std::size_t pattern) const {
    return pattern < counts_.size() ? counts_[pattern] : 0;
  }
  PatternMatches& operator+=(const PatternMatches& more);

 private:
  std::vector<std::uint64_t> counts_;  // as far as the last pattern counted
};

// The -i and -x patterns of a run: which entries they take. What they matched
// is counted apart, in PatternMatches, so that one filter serves every thread.
class EntryFilter {
 public:
  EntryFilter() = default;
  EntryFilter(std::vector<std::string> includes, std::vector<std::string> excludes);

  // True when the name matches an include pattern (or there are none) and no
  // exclude pattern; each pattern it matches is counted in `matches`. An
  // exclude pattern counts as matched only on names that the includes took.
  bool Takes(std::string_view name, PatternMatches* matches) const;

  // The include patterns, then the exclude patterns, that no name matched.
  std::vector<std::string> Unmatched(const PatternMatches& matches) const;

  // The include patterns that no name matched: each is a selection that
  // came to nothing. An exclude that left nothing out took nothing away.
  std::vector<std::string> UnmatchedIncludes(const PatternMatches& matches) const;

 private:
  std::vector<std::string> includes_;
  std::vector<std::string> excludes_;
};

}  // namespace zarvok
