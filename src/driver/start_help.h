// What the tool says when it is started by a double-click: with no argument,
// in a console window of its own that closes with the run, so that no one
// would read the hint on standard error.
#pragma once

#include "platform/console.h"

namespace zarvok {

// Shows a plain box, caption "Zarvok", saying what the tool does and how to
// use it (drop .iwd files onto it, or run it in a console with --help), when
// it was given no argument at all and owns its console. True when it did.
bool ExplainWhenStartedAlone(Console& console, bool no_arguments, bool owns_console);

}  // namespace zarvok
