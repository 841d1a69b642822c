// Names as the tool prints them: no name can forge a line or send a terminal
// control sequence.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// `text` with a backslash shown as "\\", tab and newline as "\t" and "\n",
// and every other control character (C0, DEL and C1) and every byte that is
// not part of a UTF-8 character by the value of each of its bytes, "\xhh";
// the rest as it is. Every backslash shown therefore starts an escape, and
// what is shown is valid UTF-8.
std::string Printable(std::string_view text);

// A path that the system gave (an archive named on the command line) as
// Printable shows it, except that on Windows its backslashes, the separators
// there, stay single: no Windows file name holds a backslash or a control
// character, so none can be taken for an escape.
std::string PrintablePath(std::string_view path);

}  // namespace zarvok
