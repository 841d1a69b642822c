#include "platform/console.h"

#include <cstdio>

namespace zarvok {
namespace {

class StandardStreamsConsole : public Console {
 public:
  void Progress(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  void Warning(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  void Message(std::string_view text, std::string_view caption,
               MessageStyle style) override {
    ShowMessageBox(text, caption, style);
  }
};

}  // namespace

Console& StandardConsole() {
  static StandardStreamsConsole console;
  return console;
}

}  // namespace zarvok
