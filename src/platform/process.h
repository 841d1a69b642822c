// What the operating system tells the tool about its own process.
#pragma once

#include <string>
#include <vector>

namespace zarvok {

// Full path of the running executable, or "" when the system cannot tell.
std::string ExecutablePath();

// The archive arguments (argv[1] on), with wildcard patterns that match files
// replaced by their matches, as the platform's start-up would hand them over.
std::vector<std::string> ArchiveArguments(int argc, char** argv);

}  // namespace zarvok
