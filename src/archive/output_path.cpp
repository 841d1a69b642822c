/*
 * Adds a separator only when the base is non-empty and lacks one, so an empty base leaves the path
 * relative.
 */
#include "archive/output_path.h"

#include "platform/path_conventions.h"

namespace zarvok {

std::string JoinPath(std::string_view base, std::string_view relative) {
  std::string path(base);
  if (!path.empty() && path.back() != '/' && path.back() != kPathSeparator) {
    path += kPathSeparator;
  }
  path += relative;
  return path;
}

}  // namespace zarvok
