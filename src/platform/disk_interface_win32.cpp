#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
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
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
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

// Seconds since 1970 as 100-ns ticks since 1601, the Windows file time.
FILETIME FileTimeOf(std::int64_t unix_seconds) {
  constexpr std::int64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  const auto ticks =
      static_cast<std::uint64_t>((unix_seconds + kSecondsFrom1601To1970) * kTicksPerSecond);
  FILETIME time{};
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFU);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

// Pages the walk has passed are dropped from the working set in steps of this size.
constexpr std::size_t kReleaseStep = std::size_t{4} << 20;

class MappedFileImage : public FileImage {
 public:
  MappedFileImage(HANDLE file, HANDLE mapping, const void* view, std::size_t size)
      : file_(file),
        mapping_(mapping),
        view_(static_cast<const std::uint8_t*>(view)),
        size_(size) {}
  ~MappedFileImage() override {
    UnmapViewOfFile(view_);
    CloseHandle(mapping_);
    CloseHandle(file_);
  }
  MappedFileImage(const MappedFileImage&) = delete;
  MappedFileImage& operator=(const MappedFileImage&) = delete;

  ByteSpan Bytes() const override { return {view_, size_}; }

  void Release(std::size_t end) override {
    end = std::min(end, size_);
    if (end < released_ + kReleaseStep) return;
    // On pages that are not locked, VirtualUnlock takes them out of the
    // working set; its "not locked" failure is the point.
    VirtualUnlock(const_cast<std::uint8_t*>(view_) + released_, end - released_);
    released_ = end;
  }

 private:
  HANDLE file_;  // held open without write sharing: nothing writes over it meanwhile
  HANDLE mapping_;
  const std::uint8_t* view_;
  std::size_t size_;
  std::size_t released_ = 0;
};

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
    if (GetFileSizeEx(file, &size) == 0) {
      *status = FromError(GetLastError());
      CloseHandle(file);
      return nullptr;
    }
    *status = DiskStatus::Ok();
    if (size.QuadPart == 0) {
      CloseHandle(file);
      return std::make_unique<MemoryFileImage>(std::vector<std::uint8_t>());
    }
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* view =
        mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (view == nullptr) {
      *status = FromError(GetLastError());
      if (mapping != nullptr) CloseHandle(mapping);
      CloseHandle(file);
      return nullptr;
    }
    return std::make_unique<MappedFileImage>(file, mapping, view,
                                             static_cast<std::size_t>(size.QuadPart));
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

  bool IsDirectory(const std::string& path) override {
    DWORD attributes = GetFileAttributesA(NativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  DiskStatus WriteFile(const std::string& path, std::span<const ByteSpan> pieces,
                       std::optional<std::int64_t> modification_time) override {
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
    if (error == ERROR_SUCCESS && modification_time) {
      const FILETIME written = FileTimeOf(*modification_time);
      if (SetFileTime(file, nullptr, &written, &written) == 0) error = GetLastError();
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
