/*
 * Reduces output names to comparable keys and recognises names shaped like short ones. Both work
 * on the text alone and never ask the disk.
 */
#include "names/output_key.h"

#include "util/case_fold.h"
#include "util/path.h"

namespace zarvok {
namespace {

bool IsNameSeparator(char c) { return c == '/' || (kWindowsFileNames && c == '\\'); }

// Every component of `path` that names a level, each followed by '/'.
std::string Components(std::string_view path) {
  std::string key;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = i;
    while (end < path.size() && !IsNameSeparator(path[end])) ++end;
    const std::string_view piece = path.substr(i, end - i);
    // "a//./b.wav" gives "a/b.wav/" here, and OutputKey then drops the final slash.
    if (!piece.empty() && piece != ".") {
      key += piece;
      key += '/';
    }
    i = end + 1;
  }
  return kWindowsFileNames ? FoldCaseLikeWindows(key) : key;
}

constexpr std::size_t kShortBaseLength = 8;
constexpr std::size_t kShortExtensionLength = 3;

}  // namespace

std::string OutputKey(std::string_view output_name) {
  std::string key = Components(output_name);
  // A path with no named level, such as "./", leaves the key empty, and pop_back must not run on
  // that.
  if (!key.empty()) key.pop_back();
  return key;
}

bool HasShortNameShape(std::string_view output_name) {
  std::size_t last = output_name.size();
  while (last > 0 && !IsNameSeparator(output_name[last - 1])) --last;
  const std::string_view name = output_name.substr(last);
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  // "SOUND~1.WAV" fits, with 7 and 3 characters. "a~1.b.c" does not: the split is at the first
  // dot, which leaves one in "b.c".
  return !base.empty() && base.size() <= kShortBaseLength &&
         base.find('~') != std::string_view::npos && extension.size() <= kShortExtensionLength &&
         extension.find('.') == std::string_view::npos;
}

}  // namespace zarvok
