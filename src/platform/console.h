// What the tool says to its user: progress, warning lines and message boxes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/line_sink.h"
#include "platform/message_box.h"

namespace zarvok {

inline constexpr std::size_t kUnknownTerminalWidth = 80;

// Its lines (Report, Listing) as a LineSink, and the rest of what is shown.
class Console : public LineSink {
 public:
  // A progress text for standard output, shown as soon as it is written.
  virtual void Progress(std::string_view text) = 0;
  // A line that the next status replaces; may be shown only now and then.
  virtual void Status(std::string_view line) = 0;
  virtual void ClearStatus() = 0;
  // How many columns a status line may take: the terminal's width (80 when
  // it does not say), less its last column, which some terminals wrap at.
  virtual std::size_t StatusWidth() const { return kUnknownTerminalWidth - 1; }
  virtual void Message(std::string_view text, std::string_view caption, MessageStyle style) = 0;
  // Flushes standard output; the system's reason when anything written to it
  // was lost, "" when all of it went out.
  virtual std::string FinishOutput() = 0;
  // True once a write to standard error failed; nothing more is written there.
  virtual bool ErrorOutputLost() const { return false; }
  // From now on standard output holds what the run makes (a listing, JSON
  // lines): once its reader is gone the run ends at once, as EndAsClosedPipe
  // says, instead of going on with no one to read it.
  virtual void EndWhenOutputClosed() {}
};

// Standard output, standard error and the platform's message box.
Console& StandardConsole();

}  // namespace zarvok
