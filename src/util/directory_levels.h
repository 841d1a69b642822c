// Going down a relative directory path one level at a time, as a chain of
// directories is made or opened: the one place that splits such a path into
// levels and names the level a walk stopped at.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace zarvok {

// The levels of `relative` below `root`, from the top down: the pieces
// between separators ('/', and '\\' too on Windows), leaving out empty pieces
// and "." (which names the level it stands in).
class DirectoryLevels {
 public:
  DirectoryLevels(std::string_view root, std::string_view relative)
      : root_(root), rest_(relative) {}

  // Goes down to the next level; false when none is left.
  bool Next();

  // The current level's own name: one path component.
  std::string_view name() const { return name_; }

  // `root` joined with the levels gone down to so far, '/' between them.
  std::string path() const;

 private:
  std::string_view root_;
  std::string_view rest_;  // the levels not yet gone down to
  std::string_view name_;
  std::string below_;  // the levels gone down to, '/' between them
};

// Goes down the levels of `relative` below `root`: `enter(level)` goes from
// the level above into `level` and says whether it could. Stops at the first
// level it could not enter, whose path goes to `failed_level` when given.
// True when every level was entered.
template <typename Enter>
bool WalkDirectoryLevels(std::string_view root, std::string_view relative,
                         std::string* failed_level, Enter&& enter) {
  DirectoryLevels levels(root, relative);
  while (levels.Next()) {
    if (enter(std::as_const(levels))) continue;
    if (failed_level != nullptr) *failed_level = levels.path();
    return false;
  }
  return true;
}

}  // namespace zarvok
