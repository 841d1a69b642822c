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

// True when the last component of `output_name` has the shape of a short
// (8.3) name: one to eight characters with a '~' among them, then at most
// one dot and up to three more. On Windows such a name may reach another
// file of its folder, whichever that is when it is written.
bool HasShortNameShape(std::string_view output_name);

}  // namespace zarvok
