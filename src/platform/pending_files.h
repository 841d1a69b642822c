// Files being written when a signal ends the run: they are removed first, so
// that an interrupted run leaves no half-written file behind.
#pragma once

#include <cstddef>

namespace zarvok {

// A place in the table of files being written; -1 when there was none free.
using PendingSlot = int;

// Notes that the file `name` is being written: relative to the directory
// handle `directory` where the platform has them (POSIX), else a whole path
// in UTF-8 (Windows, `directory` unused). Safe to call from any thread.
PendingSlot AddPendingFile(const char* name, long directory);

// The file is finished or gone: it is no longer removed on interruption.
void RemovePendingFile(PendingSlot slot);

// Installs, once, the handlers that remove every pending file and end the
// run with 128 + the signal's number (130 for Ctrl+C; on Windows, 129 when
// the console is closed); and, for an allocation that fails, with the line
// "zarvok: out of memory; stopped" and status 1.
void RemovePendingFilesOnInterrupt();

}  // namespace zarvok
