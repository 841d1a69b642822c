// What the operating system tells the tool about its own process.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zarvok {

// Full path of the running executable, or "" when the system cannot tell.
std::string ExecutablePath();

// The arguments after the program's name, in UTF-8 (on Windows, from the
// UTF-16 command line, with no wildcard expanded).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Paths with every wildcard pattern that matches files replaced by its
// matches, sorted, each with the pattern's directory part as it was given; a
// pattern that matches nothing stays as it is. On Windows '*' and '?' in the
// last component are the wildcards, case ignored; hidden and system files
// are not matched.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths);

bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();

// A write to a pipe whose reader is gone, or past the file size limit, fails
// (EPIPE, EFBIG) instead of ending the run: the tool decides what follows.
// Nothing to do on Windows.
void IgnoreWriteSignals();

// Threads share at most `most` of the allocator's pools (glibc's arenas),
// instead of one each up to eight per core: with hundreds of jobs their
// fragments would add up with the entries read. Nothing to do elsewhere.
void LimitAllocatorPools(unsigned most);

// Lets the process hold `wanted` files open at once where the system's hard
// limit allows it (the soft limit is raised to it, never lowered), and
// returns how many it may hold. Windows has no such limit: `wanted`.
// Called before the threads that open them start: on POSIX it also grows
// the table of descriptors to that many, which later costs every thread.
std::size_t RoomForOpenFiles(std::size_t wanted);

// True when the process is the only one attached to its console: Windows made
// the console for it (a double-click in Explorer) rather than it being started
// from a console window. Always false on POSIX.
bool OwnsItsConsole();

// True when standard output and standard error go to the same file, pipe or
// terminal.
bool StandardOutputAndErrorShareAFile();

}  // namespace zarvok
