// What the operating system tells the tool about its own process.
#pragma once

#include <string>
#include <vector>

namespace zarvok {

// Full path of the running executable, or "" when the system cannot tell.
std::string ExecutablePath();

// The arguments after the program's name, as the start-up handed them over.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Paths with every wildcard pattern that matches files replaced by its
// matches, sorted; a pattern that matches nothing stays as it is. Where the
// runtime's start-up expands patterns itself, the paths come back unchanged.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& paths);

bool StandardErrorIsTerminal();

// True when standard output and standard error go to the same file, pipe or
// terminal.
bool StandardOutputAndErrorShareAFile();

}  // namespace zarvok
