/*
 * Cuts the path before its last separator: with '/', '/app' gives '/', '/opt/app' gives '/opt' and
 * 'app' gives an empty string.
 */
#include "driver/base_directory.h"

namespace zarvok {

std::string BaseDirectoryOf(std::string_view executable_path, char separator) {
  std::size_t last = executable_path.rfind(separator);
  if (last == std::string_view::npos) return {};
  if (last == 0) return separator == '/' ? std::string(1, '/') : std::string();
  return std::string(executable_path.substr(0, last));
}

}  // namespace zarvok
