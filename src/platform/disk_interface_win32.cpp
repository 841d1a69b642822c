#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>
#include <vector>

#include "platform/disk_interface.h"

namespace zarvok {
namespace {

// The system's own words for an error code, without the trailing line end.
DiskStatus FromError(DWORD error) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return DiskStatus::Failed(std::move(reason));
}

// Windows takes '/' too, but only '\' in the long form used past MAX_PATH.
std::string NativePath(const std::string& path) {
  std::string native = path;
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  const bool absolute_with_drive = native.size() >= 3 && native[1] == ':' && native[2] == '\\';
  if (absolute_with_drive && native.size() >= MAX_PATH - 12) native = "\\\\?\\" + native;
  return native;
}

class Win32Disk : public DiskInterface {
 public:
  std::unique_ptr<FileImage> LoadFile(const std::string& path, DiskStatus* status) override {
    HANDLE file = CreateFileA(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      *status = FromError(GetLastError());
      return nullptr;
    }
    LARGE_INTEGER size{};
    std::vector<std::uint8_t> bytes;
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (ok) bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t used = 0;
    while (ok && used < bytes.size()) {
      DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - used, 1U << 30));
      DWORD got = 0;
      ok = ReadFile(file, bytes.data() + used, want, &got, nullptr) != 0;
      if (ok && got == 0) break;
      used += got;
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) {
      *status = FromError(error);
      return nullptr;
    }
    bytes.resize(used);
    *status = DiskStatus::Ok();
    return std::make_unique<MemoryFileImage>(std::move(bytes));
  }

  DiskStatus MakeDirectory(const std::string& path) override {
    const std::string native = NativePath(path);
    if (CreateDirectoryA(native.c_str(), nullptr) != 0) return DiskStatus::Ok();
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesA(native.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return DiskStatus::Ok();
    }
    return FromError(error);
  }

  DiskStatus WriteFile(const std::string& path, std::span<const ByteSpan> pieces) override {
    const std::string native = NativePath(path);
    HANDLE file = CreateFileA(native.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FromError(GetLastError());
    DWORD error = ERROR_SUCCESS;
    for (const ByteSpan& piece : pieces) {
      std::size_t done = 0;
      while (error == ERROR_SUCCESS && done < piece.size()) {
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(piece.size() - done, 1U << 30));
        DWORD wrote = 0;
        if (::WriteFile(file, piece.data() + done, want, &wrote, nullptr) == 0) {
          error = GetLastError();
        }
        done += wrote;
      }
    }
    if (CloseHandle(file) == 0 && error == ERROR_SUCCESS) error = GetLastError();
    if (error == ERROR_SUCCESS) return DiskStatus::Ok();
    DeleteFileA(native.c_str());
    return FromError(error);
  }
};

}  // namespace

DiskInterface& RealDisk() {
  static Win32Disk disk;
  return disk;
}

}  // namespace zarvok
