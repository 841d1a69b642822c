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
#include "platform/terminal_width.h"
#include "util/utf8.h"

namespace zarvok {
namespace {

// A status line is redrawn at most this often; a terminal that is sent
// thousands of lines a second slows the run down.
constexpr std::chrono::milliseconds kStatusInterval{100};

// Standard error that failed once (its reader gone, its disk full) is not
// written again: nothing more could be seen there.
bool ErrorOutputFailed() { return std::ferror(stderr) != 0; }

void WriteError(std::string_view text) {
  if (!ErrorOutputFailed()) WriteText(stderr, text);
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
    KeepStreamsInOrder();
    StartOwnLine();
    WriteError(line);
    WriteError("\n");
    // Windows' C library buffers standard error that goes to a file.
    std::fflush(stderr);
  }

  // A line of its own, after a progress text too (-v names the files
  // between the texts).
  void Listing(std::string_view line) override {
    ClearStatus();
    if (mid_line_) WriteOut("\n");
    mid_line_ = false;
    WriteOut(line);
    WriteOut("\n");
  }

  // Drawn over the previous one with a carriage return, padded with blanks
  // (no escape sequences, which not every console knows).
  void Status(std::string_view line) override {
    const auto now = std::chrono::steady_clock::now();
    if (shown_ > 0 && now - last_drawn_ < kStatusInterval) return;
    last_drawn_ = now;
    // The line was made to fit; one that does not is cut, never wrapped.
    const std::size_t width = StatusWidth();
    line = Head(line, width);
    StartOwnLine();
    std::string text = "\r";
    text += line;
    // Blanks over the rest of the last line, as far as the terminal now reaches.
    const std::size_t columns = CharacterCount(line);
    const std::size_t covered = std::min(shown_, width);
    if (columns < covered) text.append(covered - columns, ' ');
    WriteError(text);
    std::fflush(stderr);
    shown_ = std::max<std::size_t>(columns, 1);
  }

  std::size_t StatusWidth() const override {
    const std::size_t columns = TerminalColumns(stderr);
    return (columns > 0 ? columns : kUnknownTerminalWidth) - 1;
  }

  void ClearStatus() override {
    if (shown_ == 0) return;
    std::string text = "\r";
    text.append(std::min(shown_, StatusWidth()), ' ');
    text += '\r';
    WriteError(text);
    std::fflush(stderr);
    shown_ = 0;
  }

  void Message(std::string_view text, std::string_view caption, MessageStyle style) override {
    ClearStatus();
    KeepStreamsInOrder();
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

  // Where both streams go to one place, what standard output holds goes out
  // before a line on standard error, so that they show in the order said.
  void KeepStreamsInOrder() {
    if (shared_output_) Flush();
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
