// Files that a directory holds with no name until they are whole: made
// unnamed (O_TMPFILE), written, then linked under their name, which never
// replaces one. A run that ends before that leaves nothing of them behind,
// and no temporary name costs a directory entry. Linux only: elsewhere
// OpenUnnamedFile fails, and the caller writes under a temporary name.
#pragma once

namespace zarvok {

// A new unnamed file for writing in `directory`, or -1 with errno set:
// EOPNOTSUPP where the system or its file system makes none, or where such
// a file could not be given a name afterwards.
int OpenUnnamedFile(int directory);

// Gives the unnamed file `fd` the name `name` (one path component) in
// `directory`, with every byte written to it so far. A name that is taken
// is never replaced: -1 with errno EEXIST.
int NameUnnamedFile(int fd, int directory, const char* name);

}  // namespace zarvok
