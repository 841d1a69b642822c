// Removing one name of a held directory: that directory entry and nothing it
// leads to. A link or a directory that stands at the name stays, and so does
// what a link points at, wherever it lies.
#pragma once

#include <string_view>

namespace zarvok {

enum class Removal {
  kOwnFile,   // a file of this run, closed by now
  kLeftover,  // another run's: on POSIX only this user's; on Windows only
              // while nothing holds it open for writing (a live writer)
};

#ifdef _WIN32
// `directory` a HANDLE open on the directory; `name` one component.
// Returns true when the file was removed.
bool RemoveFileEntry(void* directory, std::wstring_view name, Removal removal);
#else
bool RemoveFileEntry(int directory, const char* name, Removal removal);
#endif

}  // namespace zarvok
