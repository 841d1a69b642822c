// Which entries land on the same file: names are compared in the form the
// platform gives their paths, not as they are spelled in the archive.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// The path `output_name` reaches below the output root, in one spelling:
// empty and "." components dropped, '/' between components ('\\' is one too
// on Windows), and on Windows case folded as its file system folds it. Two
// names with equal keys are one file.
std::string OutputKey(std::string_view output_name);

// The same for the directory that holds the file: "" for the root itself,
// else the directory's components, each followed by '/'.
std::string OutputDirectoryKey(std::string_view output_name);

}  // namespace zarvok
