// Shell-style patterns over entry names: '*' and '?' stay within one
// directory level, '**' crosses levels, "[...]" is a set ("[!...]" or "[^...]"
// its complement, "a-z" a range).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvok {

bool MatchesPattern(std::string_view pattern, std::string_view name);

// True when there are no patterns or the name matches one of them.
bool MatchesAnyPattern(const std::vector<std::string>& patterns, std::string_view name);

}  // namespace zarvok
