// Names as the tool prints them: no name can forge a line or send a terminal
// control sequence.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// `text` with tab and newline shown as "\t" and "\n", and every other control
// byte and DEL as "\xHH"; all other bytes as they are.
std::string Printable(std::string_view text);

}  // namespace zarvok
