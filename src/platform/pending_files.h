// Files being written when a signal ends the run: they are removed first, so
// that an interrupted run leaves no half-written file behind.
#pragma once

#include <string>

namespace zarvok {

// A place in the table of files being written; -1 when the file has none.
using PendingSlot = int;

// Files that can be pending at once. Each job writes one file at a time, so
// the job limit of the command line stays at or below it.
constexpr int kPendingFileSlots = 256;

#ifdef _WIN32
// Notes the file `name` about to be made in `directory` (a HANDLE, open
// until the file is no longer pending), whose native path is `path`, and
// holds off the console handler until EndPendingCreation, told whether the
// file was made, forgets it or keeps it noted (`slot` -1 when forgotten): an
// event that ends the run either comes before the file exists or removes it,
// and nothing that a link put in its place leads to.
PendingSlot BeginPendingFile(void* directory, const std::wstring& name, const std::wstring& path);
void EndPendingCreation(PendingSlot* slot, bool created);
#else
// Creates the new file `name` (one path component, never through a link) in
// the directory `directory` for writing and notes it, as one step: a signal
// that ends the run either comes before the file exists or removes it.
// Returns the descriptor, or -1 with errno telling why.
int CreatePendingFile(int directory, const std::string& name, PendingSlot* slot);

// The same for an unnamed file `fd` (see unnamed_file.h): gives it the new
// name `name` in `directory` and notes it, as one step. Returns 0, or -1
// with errno telling why.
int NamePendingFile(int fd, int directory, const std::string& name, PendingSlot* slot);
#endif

#ifndef _WIN32
// Seams for tests. `hook` (nullptr for none) runs inside every creation that
// follows, on its thread, once the file is made and before the creation
// ends: a signal raised there lands during the creation.
void SetCreationHook(void (*hook)());
// True once a handler found a creation under way and waits for it to end.
bool HandlerAwaitsCreations();
#endif

// The file is finished or gone: it is no longer removed on interruption.
void RemovePendingFile(PendingSlot slot);

// Installs, once, the handlers that remove every pending file and end the
// run with 128 + the signal's number: on POSIX SIGINT (130), SIGTERM, SIGHUP
// and SIGQUIT, each unless the run was started with it ignored (as nohup and
// a shell's background jobs do); on Windows Ctrl+C and Ctrl+Break (130) and
// the console being closed (129); and, for an allocation that fails, with
// the line "zarvok: out of memory; stopped" and status 1.
void RemovePendingFilesOnInterrupt();

// Standard output, which held what the run makes, lost its reader: removes
// every pending file and ends the run as a closed pipe ends a process that
// writes to it, with no line. On POSIX that is SIGPIPE with its default
// action (the shell shows 141); on Windows, which has no such signal, status 1.
[[noreturn]] void EndAsClosedPipe();

}  // namespace zarvok
