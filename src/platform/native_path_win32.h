// Paths as the wide Windows calls take them.
#pragma once

#include <string>
#include <string_view>

namespace zarvok {

// `path` (UTF-8, '/' or '\' between its pieces) in UTF-16 with '\' between
// them; a path too long for the plain calls is made full and given the long
// form ("\\?\C:\..." or "\\?\UNC\server\share\..."), which has no MAX_PATH.
std::wstring NativePath(std::string_view path);

}  // namespace zarvok
