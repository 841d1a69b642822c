#include "platform/standard_stream.h"

namespace zarvok {

// Terminals here take UTF-8 as it is.
bool WriteText(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool FlushText(std::FILE* stream) { return std::fflush(stream) == 0; }

}  // namespace zarvok
