#include "util/case_fold.h"

namespace zarvok {

std::string FoldCaseLikeWindows(std::string_view utf8) {
  std::string folded(utf8);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace zarvok
