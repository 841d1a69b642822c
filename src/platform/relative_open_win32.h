// Opening a name relative to a held directory handle, as the native calls
// allow: the path above the handle is never walked again, however deep the
// directory lies.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zarvok {

struct RelativeOpen {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;  // the Windows error code when `handle` is not open
};

// What an open makes of a name that exists or is missing.
enum class OpenDisposition {
  kExisting,        // only what exists
  kNew,             // only what does not
  kExistingOrMade,  // what exists, or a new one
};

enum class OpenKind {
  kDirectory,  // only a directory
  kFile,       // only a file
  kAny,
};

// Opens `name`, one component, in `directory`. A reparse point at the name
// is opened itself, not followed (Wine opens a Unix link's target: the
// directory's listing still shows the link). Names are taken as they are,
// with no '.' or '..' and no separator.
RelativeOpen OpenRelative(HANDLE directory, std::wstring_view name, ACCESS_MASK access, DWORD share,
                          OpenDisposition disposition, OpenKind kind);

// The attributes (FILE_ATTRIBUTE_...) of what `handle` is open on, or
// INVALID_FILE_ATTRIBUTES. Asked of the handle alone: no path is looked at.
DWORD AttributesOf(HANDLE handle);

// What a directory's listing says of one of its entries.
struct DirectoryEntry {
  bool found = false;
  std::wstring name;  // its long name, in the case it is kept in
  DWORD attributes = 0;
};

// The entry that `name` reaches in `directory`: `name` itself, or the entry
// whose short (8.3) name it is. A directory handle keeps the first name it
// is asked for, so `directory` must not have been asked before.
DirectoryEntry LookUpEntry(HANDLE directory, std::wstring_view name);

// A handle of its own on the directory `directory` is open on, for a
// LookUpEntry; INVALID_HANDLE_VALUE when it cannot be had.
HANDLE ReopenForLookUp(HANDLE directory);

// Gives the file `file` (open with DELETE access) the name `name` in
// `directory`, replacing the file that has it when `replace` says so (else
// failing with ERROR_ALREADY_EXISTS); the Windows error code, or
// ERROR_SUCCESS.
DWORD RenameRelative(HANDLE file, HANDLE directory, std::wstring_view name, bool replace);

}  // namespace zarvok
