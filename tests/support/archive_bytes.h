// Bytes of small test archives: text as bytes, and where an archive's end
// record and central directory lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/coding.h"
#include "zip/zip_format.h"

namespace zarvok::testing {

// The text's bytes, borrowed from it.
inline ByteSpan Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The text's bytes, copied.
inline std::vector<std::uint8_t> Text(const std::string& text) {
  return {text.begin(), text.end()};
}

// For archives without a comment, as the sample kit writes them.
inline std::size_t EndRecordOffset(const std::vector<std::uint8_t>& archive) {
  return archive.size() - zip::end_record::kSize;
}

inline std::size_t DirectoryOffset(const std::vector<std::uint8_t>& archive) {
  return DecodeFixed32(&archive[EndRecordOffset(archive) + zip::end_record::kDirectoryOffset]);
}

}  // namespace zarvok::testing
