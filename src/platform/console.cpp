#include "platform/console.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pending_files.h"
#include "platform/process.h"
#include "platform/standard_stream.h"

namespace zarvok {
namespace {

// A status line is redrawn at most this often; a terminal that is sent
// thousands of lines a second slows the run down.
constexpr std::chrono::milliseconds kStatusInterval{100};
constexpr std::size_t kStatusWidth = 79;

// Standard error that failed once (its reader gone, its disk full) is not
// written again: nothing more could be seen there.
bool ErrorOutputFailed() { return std::ferror(stderr) != 0; }

void WriteError(std::string_view text) {
  if (!ErrorOutputFailed()) WriteText(stderr, text);
}

// The last `width` bytes of `line`, starting on a whole UTF-8 character.
std::string_view Tail(std::string_view line, std::size_t width) {
  constexpr unsigned char kContinuationMask = 0xC0;
  constexpr unsigned char kContinuation = 0x80;
  if (line.size() <= width) return line;
  std::size_t start = line.size() - width;
  while (start < line.size() &&
         (static_cast<unsigned char>(line[start]) & kContinuationMask) == kContinuation) {
    ++start;
  }
  return line.substr(start);
}

class StandardStreamsConsole : public Console {
 public:
  StandardStreamsConsole() : shared_output_(StandardOutputAndErrorShareAFile()) {
    IgnoreWriteSignals();
  }

  void Progress(std::string_view text) override {
    WriteOut(text);
    Flush();
    if (!text.empty()) mid_line_ = text.back() != '\n';
  }

  void Report(std::string_view line) override {
    ClearStatus();
    StartOwnLine();
    WriteError(line);
    WriteError("\n");
  }

  void Listing(std::string_view line) override {
    WriteOut(line);
    WriteOut("\n");
  }

  // Drawn over the previous one with a carriage return, padded with blanks
  // (no escape sequences, which not every console knows).
  void Status(std::string_view line) override {
    const auto now = std::chrono::steady_clock::now();
    if (shown_ > 0 && now - last_drawn_ < kStatusInterval) return;
    last_drawn_ = now;
    line = Tail(line, kStatusWidth);
    StartOwnLine();
    std::string text = "\r";
    text += line;
    if (line.size() < shown_) text.append(shown_ - line.size(), ' ');
    WriteError(text);
    std::fflush(stderr);
    shown_ = std::max<std::size_t>(line.size(), 1);
  }

  void ClearStatus() override {
    if (shown_ == 0) return;
    std::string text = "\r";
    text.append(shown_, ' ');
    text += '\r';
    WriteError(text);
    std::fflush(stderr);
    shown_ = 0;
  }

  void Message(std::string_view text, std::string_view caption, MessageStyle style) override {
    ClearStatus();
    // A block on standard error ends with a line end; it ends the line of
    // standard output's text too where both streams show in one place.
    if (ShowMessageBox(text, caption, style) && shared_output_) mid_line_ = false;
  }

  std::string FinishOutput() override {
    // A prompt after the run starts on a line of its own.
    if (mid_line_ && StandardOutputIsTerminal()) {
      WriteOut("\n");
      mid_line_ = false;
    }
    Flush();
    return output_error_ == 0 ? std::string() : std::strerror(output_error_);
  }

  bool ErrorOutputLost() const override { return ErrorOutputFailed(); }

  void EndWhenOutputClosed() override { end_when_closed_ = true; }

 private:
  // The first failure to write standard output is kept to be reported, and
  // nothing more is written there (a reader that is gone stays gone).
  void WriteOut(std::string_view text) {
    if (output_error_ == 0 && !WriteText(stdout, text)) OutputFailed();
  }

  void Flush() {
    if (output_error_ == 0 && !FlushText(stdout)) OutputFailed();
  }

  void OutputFailed() {
    output_error_ = errno != 0 ? errno : EIO;
    if (output_error_ == EPIPE && end_when_closed_) EndAsClosedPipe();
  }

  // Standard output's texts end mid-line; where standard error goes to the
  // same place, its lines start on a line of their own instead of joining them.
  void StartOwnLine() {
    if (!shared_output_ || !mid_line_) return;
    WriteError("\n");
    mid_line_ = false;
  }

  const bool shared_output_;
  bool end_when_closed_ = false;
  int output_error_ = 0;
  bool mid_line_ = false;
  std::size_t shown_ = 0;  // width of the status line on screen; 0 when none
  std::chrono::steady_clock::time_point last_drawn_;
};

}  // namespace

Console& StandardConsole() {
  static StandardStreamsConsole console;
  return console;
}

}  // namespace zarvok
