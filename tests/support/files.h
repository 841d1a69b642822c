// Small file helpers for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarvok::testing {

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
// Every regular file below `dir`, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& dir);

}  // namespace zarvok::testing
