// Shell-style patterns over entry names, as ZIP tools match them: '*' is any
// run of characters and '?' any one, '/' included ('**' means the same as
// '*'); "[...]" is a set ("[!...]" or "[^...]" its complement, "a-z" a range).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvok {

// Whether `name` matches `pattern` whole. Takes constant memory, and at most
// pattern length times name length steps.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// The -i and -x patterns of a run: which entries they take, and which
// patterns have matched nothing so far.
class EntryFilter {
 public:
  EntryFilter() = default;
  EntryFilter(std::vector<std::string> includes, std::vector<std::string> excludes);

  // True when the name matches an include pattern (or there are none) and no
  // exclude pattern. An exclude pattern counts as matched only on names that
  // the includes took.
  bool Takes(std::string_view name);

  // The include patterns, then the exclude patterns, that no name matched.
  std::vector<std::string> Unmatched() const;

  // The include patterns that no name matched: each is a selection that
  // came to nothing. An exclude that left nothing out took nothing away.
  std::vector<std::string> UnmatchedIncludes() const;

 private:
  std::vector<std::string> includes_;
  std::vector<std::string> excludes_;
  std::vector<bool> include_matched_;
  std::vector<bool> exclude_matched_;
};

}  // namespace zarvok
