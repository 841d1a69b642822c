// The archives that a directory given as an archive path stands for.
#pragma once

#include <string>
#include <vector>

namespace zarvok {

// A file directly in such a directory whose name ends in ".iwd".
struct DirectoryArchive {
  std::string path;  // the directory joined with the file's name
  // False for a FIFO, a device or a socket: reading one could wait forever,
  // so it is named and passed over, never opened.
  bool regular = true;
};

// The files directly in `directory` whose name ends in ".iwd", case ignored,
// in name order (on Windows, case ignored first, as Explorer shows them).
// Hidden files (on POSIX, names that begin with a dot) and directories are
// left out; empty when there is none or the directory cannot be read.
std::vector<DirectoryArchive> ArchivesInDirectory(const std::string& directory);

// The files below `directory` at any depth, each as its path relative to it
// ('/' between the folders), in name order, a folder's files where its name
// falls. Hidden files and folders (as above) are left out, and a folder
// that is a symbolic link (or a junction) is not entered, so that no tree
// is walked twice; empty when there is none.
std::vector<std::string> FilesBelow(const std::string& directory);

}  // namespace zarvok
