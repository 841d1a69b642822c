/*
 * Turns a stored name into UTF-8; flagged bytes are copied before they are checked, so a caller
 * told false still has them to show.
 */
#include "names/entry_name_encoding.h"

#include "util/utf8.h"
#include "zip/code_page_437.h"
#include "zip/zip_format.h"

namespace zarvok {

bool DecodeEntryName(std::string_view stored, std::uint16_t flags, std::string* utf8) {
  utf8->clear();
  if ((flags & zip::kFlagUtf8Name) != 0) {
    utf8->assign(stored);
    return IsValidUtf8(stored);
  }
  // Appends, hence the clear above.
  AppendCodePage437(stored, utf8);
  return true;
}

bool DecodeEntryName(const ArchiveEntry& entry, std::string* utf8) {
  return DecodeEntryName(entry.name, entry.name_utf8 ? zip::kFlagUtf8Name : 0, utf8);
}

}  // namespace zarvok
