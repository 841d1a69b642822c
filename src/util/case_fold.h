// Case folding as the Windows file system compares names.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// `utf8` with every character that has a simple lower-case mapping replaced
// by it, so that two names Windows takes for one give one string. Bytes that
// are not valid UTF-8 are kept as they are.
std::string FoldCaseLikeWindows(std::string_view utf8);

}  // namespace zarvok
