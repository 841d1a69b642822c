/*
 * Puts listing lines into columns before handing them to the wrapped console.
 */
#include "driver/aligned_listing.h"

#include "words/entry_listing.h"

namespace zarvok {

void AlignedListing::Listing(std::string_view line) { console_.Listing(ColumnsLine(line)); }

}  // namespace zarvok
