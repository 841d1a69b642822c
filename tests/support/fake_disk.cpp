#include "support/fake_disk.h"

namespace zarvok::testing {

std::unique_ptr<FileImage> FakeDisk::LoadFile(const std::string& path, DiskStatus* status) {
  auto found = inputs.find(path);
  if (found == inputs.end()) {
    *status = DiskStatus::Failed("No such file or directory");
    return nullptr;
  }
  *status = DiskStatus::Ok();
  return std::make_unique<MemoryFileImage>(found->second);
}

DiskStatus FakeDisk::MakeDirectory(const std::string& path) {
  directory_calls.push_back(path);
  if (refused_directories.count(path) != 0) return DiskStatus::Failed("Permission denied");
  directories.insert(path);
  return DiskStatus::Ok();
}

DiskStatus FakeDisk::WriteFile(const std::string& path, std::span<const ByteSpan> pieces,
                               std::optional<std::int64_t> modification_time) {
  write_calls.push_back(path);
  if (refused_files.count(path) != 0) return DiskStatus::Failed("No space left on device");
  std::vector<std::uint8_t>& file = files[path];
  file.clear();
  for (const ByteSpan& piece : pieces) file.insert(file.end(), piece.begin(), piece.end());
  times[path] = modification_time;
  return DiskStatus::Ok();
}

}  // namespace zarvok::testing
