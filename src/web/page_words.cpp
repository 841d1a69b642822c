/*
 * Puts fixed wording around a grouped byte count or a given reason to make the page's own fault
 * phrases, adding no archive name, entry name or line end.
 */
#include "web/page_words.h"

#include "words/grouped_number.h"

namespace zarvok {

std::string TooLargeToWalkWords(std::uint64_t size) {
  return "without a usable central directory, an archive of " + GroupedNumber(size) +
         " bytes is too large to be read in the browser; zarvok reads it";
}

std::string PageFailureWords(std::string_view reason) {
  return "could not be read in the browser: " + std::string(reason);
}

std::string EntryTooLargeWords(std::uint64_t size) {
  return "its " + GroupedNumber(size) + " bytes are too large to be read in the browser";
}

}  // namespace zarvok
