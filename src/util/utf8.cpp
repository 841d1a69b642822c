/*
 * Utf8SequenceLength judges one sequence by its lead byte and the range allowed for the second,
 * and IsValidUtf8 steps by the lengths it returns. CharacterCount, Head and Tail don't validate;
 * they skip continuation bytes, so malformed text gets an answer too. Head and Tail return views
 * into the caller's bytes.
 */
#include "util/utf8.h"

namespace zarvok {
namespace {

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

bool IsContinuation(char c) {
  constexpr unsigned char kContinuationMask = 0xC0;
  constexpr unsigned char kContinuation = 0x80;
  return (static_cast<unsigned char>(c) & kContinuationMask) == kContinuation;
}

}  // namespace

// `i` must be below text.size(), since the lead byte is read before the length check.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = at(0);
  if (lead < kFirstNonAscii) return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // shorter forms of U+0000..U+07FF
    if (lead == 0xED) second_high = 0x9F;  // surrogate halves
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // shorter forms of U+0000..U+FFFF
    if (lead == 0xF4) second_high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // The size test comes first so that at(1) and the loop stay inside the text: E2 82 AC gives 3,
  // but E2 82 at the end gives 0.
  if (text.size() - i < length || !InRange(at(1), second_low, second_high)) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!InRange(at(k), 0x80, 0xBF)) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += IsContinuation(c) ? 0 : 1;
  return count;
}

std::string_view Head(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    // Tested before counting, so the cut falls where the next character starts, behind the last
    // one's continuation bytes.
    if (seen == characters) return text.substr(0, i);
    ++seen;
  }
  return text;
}

std::string_view Tail(std::string_view text, std::size_t characters) {
  // Without this, `seen` would never equal 0 and the whole text would come back.
  if (characters == 0) return text.substr(text.size());
  std::size_t seen = 0;
  for (std::size_t i = text.size(); i > 0; --i) {
    if (IsContinuation(text[i - 1])) continue;
    if (++seen == characters) return text.substr(i - 1);
  }
  return text;
}

}  // namespace zarvok
