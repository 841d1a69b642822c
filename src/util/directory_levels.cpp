#include "util/directory_levels.h"

#include "util/path.h"

namespace zarvok {

bool DirectoryLevels::Next() {
  for (;;) {
    std::size_t start = 0;
    while (start < rest_.size() && IsPathSeparator(rest_[start])) ++start;
    if (start == rest_.size()) return false;
    std::size_t end = start;
    while (end < rest_.size() && !IsPathSeparator(rest_[end])) ++end;
    name_ = rest_.substr(start, end - start);
    rest_.remove_prefix(end);
    // The level itself: the native calls on Windows do not know it.
    if (name_ == ".") continue;
    if (!below_.empty()) below_ += '/';
    below_ += name_;
    return true;
  }
}

std::string DirectoryLevels::path() const { return JoinPath(root_, below_); }

}  // namespace zarvok
