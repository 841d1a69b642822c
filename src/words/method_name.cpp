/*
 * Names a compression method by word or number; MethodNameAndMaker extends MethodName's text from
 * a small table.
 */
#include "words/method_name.h"

#include "zip/zip_format.h"

namespace zarvok {

std::string MethodName(std::uint16_t method) {
  if (method == zip::kMethodStored) return "stored";
  if (method == zip::kMethodDeflate) return "deflate";
  return std::to_string(method);
}

std::string MethodNameAndMaker(std::uint16_t method) {
  struct KnownMethod {
    std::uint16_t number;
    const char* name;
  };
  static constexpr KnownMethod kKnown[] = {
      {12, "bzip2"}, {14, "LZMA"}, {93, "Zstandard"},
      {95, "xz"},    {98, "PPMd"}, {99, "AES encryption"},
  };
  std::string text = MethodName(method);
  // The number is already in text, so a match adds just the brackets: 93 gives "93 (Zstandard)",
  // while 13 matches no row and stays "13".
  for (const KnownMethod& known : kKnown) {
    if (known.number == method) text += std::string(" (") + known.name + ")";
  }
  return text;
}

}  // namespace zarvok
