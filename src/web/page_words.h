// The page's own lines, beside the tool's (words/fault_words.h): what
// only a browser meets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvok {

// An archive without a usable directory that is too large to be read whole
// in a page.
std::string TooLargeToWalkWords(std::uint64_t size);

// An archive whose reading failed in the browser (memory ran out, say).
std::string PageFailureWords(std::string_view reason);

// An entry whose bytes the page cannot hold at once.
std::string EntryTooLargeWords(std::uint64_t size);

}  // namespace zarvok
