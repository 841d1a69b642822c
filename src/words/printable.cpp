#include "words/printable.h"

#include "util/path.h"
#include "util/utf8.h"
#include "words/hex_digits.h"

namespace zarvok {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
// U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F in UTF-8;
// some terminals take 0xC2 0x9B as the start of a control sequence.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kLastC1Trail = 0x9F;

bool IsControl(unsigned char c) { return c < kFirstPrintable || c == kDelete; }

void AppendByteEscape(unsigned char c, std::string* shown) {
  *shown += "\\x";
  AppendHex(c, 2, shown);
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= kFirstNonAscii) {
      const std::size_t length = Utf8SequenceLength(text, i);
      const bool c1_control =
          length == 2 && c == kC1Lead && static_cast<unsigned char>(text[i + 1]) <= kLastC1Trail;
      if (length == 0 || c1_control) {
        // A byte that is no character, or a control one: its value.
        const std::size_t bytes = length == 0 ? 1 : length;
        for (std::size_t k = 0; k < bytes; ++k) {
          AppendByteEscape(static_cast<unsigned char>(text[i + k]), &shown);
        }
        i += bytes;
      } else {
        shown.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    if (c == '\\') {
      // Doubled, so that every backslash shown starts an escape: a name
      // holding the two characters "\t" cannot pass for one holding a tab.
      shown += "\\\\";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (IsControl(c)) {
      AppendByteEscape(c, &shown);
    } else {
      shown += static_cast<char>(c);
    }
    ++i;
  }
  return shown;
}

std::string PrintablePath(std::string_view path) {
  if (!kWindowsFileNames) return Printable(path);
  std::string shown;
  for (std::size_t start = 0;;) {
    const std::size_t separator = path.find('\\', start);
    shown += Printable(path.substr(start, separator - start));
    if (separator == std::string_view::npos) return shown;
    shown += '\\';
    start = separator + 1;
  }
}

}  // namespace zarvok
