// UTF-8 text as the tool's names and lines hold it: checked, measured and
// cut on whole characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace zarvok {

// The first byte value that is not ASCII: a lead or a continuation in UTF-8.
inline constexpr unsigned char kFirstNonAscii = 0x80;

// True when `text` is well-formed UTF-8: every character in its shortest
// form, no surrogate halves, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence that starts at text[i] (1 for
// an ASCII byte), 0 when none does.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// How many characters `text` holds: the bytes that start one (every byte
// that is not a continuation byte), so that no text counts as less than it
// shows on a terminal, one column a character.
std::size_t CharacterCount(std::string_view text);

// The first and the last `characters` characters of `text`, whole; all of
// it when it holds no more.
std::string_view Head(std::string_view text, std::size_t characters);
std::string_view Tail(std::string_view text, std::size_t characters);

}  // namespace zarvok
