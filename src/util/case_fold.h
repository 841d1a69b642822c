// Case folding as the Windows file system compares names.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// `utf8` with every character replaced by the one spelling of its case
// group, so that two names Windows takes for one give one string: NTFS
// upper-cases each UTF-16 unit by Unicode's simple mappings, so only
// characters of the Basic Multilingual Plane fold ("Été" and "été", "ı" and
// "i" alike). A group may hold a pair Windows keeps apart, which only makes
// two names one. Bytes that are not valid UTF-8 are kept as they are.
std::string FoldCaseLikeWindows(std::string_view utf8);

}  // namespace zarvok
