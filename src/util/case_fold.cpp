#include "util/case_fold.h"

#include <algorithm>
#include <iterator>

#include "util/case_fold_table.h"

namespace zarvok {
namespace {

constexpr char32_t kLastBmp = 0xFFFF;

// One character of `text` from `i`: its value and byte count, or a count of
// 0 when the bytes there are not a shortest, valid UTF-8 sequence.
struct Decoded {
  char32_t value = 0;
  std::size_t length = 0;
};

Decoded DecodeAt(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // below it the sequence is overlong
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    value = lead & 0x1FU;
    least = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    value = lead & 0x0FU;
    least = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
    value = lead & 0x07U;
    least = 0x10000;
  } else {
    return {};
  }
  if (text.size() - i < length) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0U) != 0x80U) return {};
    value = (value << 6) | (next & 0x3FU);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < least || value > 0x10FFFF || surrogate) return {};
  return {value, length};
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0U | (c >> 6));
    *out += static_cast<char>(0x80U | (c & 0x3FU));
  } else {
    // Folded characters stay within the Basic Multilingual Plane.
    *out += static_cast<char>(0xE0U | (c >> 12));
    *out += static_cast<char>(0x80U | ((c >> 6) & 0x3FU));
    *out += static_cast<char>(0x80U | (c & 0x3FU));
  }
}

// The spelling of one character's case group (itself when it has none).
char32_t FoldCharacter(char32_t c) {
  if (c > kLastBmp) return c;
  using case_fold_table::kRanges;
  using case_fold_table::Range;
  // The last range that starts at or before `c`.
  const Range* after = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                                        [](char32_t v, const Range& r) { return v < r.first; });
  if (after == std::begin(kRanges)) return c;
  const Range& range = *std::prev(after);
  if (c > range.last || (c - range.first) % range.stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + range.delta);
}

}  // namespace

std::string FoldCaseLikeWindows(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      folded += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
      ++i;
      continue;
    }
    const Decoded decoded = DecodeAt(utf8, i);
    if (decoded.length == 0) {
      folded += utf8[i];
      ++i;
      continue;
    }
    const char32_t to = FoldCharacter(decoded.value);
    if (to == decoded.value) {
      folded.append(utf8.substr(i, decoded.length));
    } else {
      AppendUtf8(to, &folded);
    }
    i += decoded.length;
  }
  return folded;
}

}  // namespace zarvok
