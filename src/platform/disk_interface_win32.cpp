#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// The interface has a CreateFile of its own; the system call is named in full.
#undef CreateFile

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/disk_interface.h"
#include "platform/native_path_win32.h"
#include "platform/pending_files.h"
#include "platform/utf16_win32.h"
#include "util/case_fold.h"
#include "util/path.h"

namespace zarvok {
namespace {

// The system's own words for an error code, in the user's language, without
// the trailing line end.
DiskStatus FromError(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason =
      length > 0 ? WideToUtf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return DiskStatus::Failed(std::move(reason));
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

// A file is known by its volume and its index on it, whatever its name.
using FileIdentity = std::tuple<DWORD, DWORD, DWORD>;

// The identity of what stands at `path`, a link itself rather than its target.
std::optional<FileIdentity> IdentityOf(const std::wstring& native) {
  HANDLE file = CreateFileW(
      native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A name no other writer picks: the process, a counter and the clock.
std::string TemporaryName() {
  static std::atomic<unsigned long long> counter{0};
  char name[48];
  std::snprintf(name, sizeof(name), ".zarvok-%08lx-%llx-%llx.part", GetCurrentProcessId(),
                static_cast<unsigned long long>(GetTickCount64()), counter.fetch_add(1));
  return name;
}

class Win32Disk;

class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(HANDLE file, std::wstring temporary, std::wstring target, std::string name,
                  Win32Disk* disk)
      : file_(file),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        name_(std::move(name)),
        slot_(AddPendingFile(WideToUtf8(temporary_).c_str(), -1)),
        disk_(disk) {}
  ~Win32OutputFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!committed_) DeleteFileW(temporary_.c_str());
    RemovePendingFile(slot_);
  }
  Win32OutputFile(const Win32OutputFile&) = delete;
  Win32OutputFile& operator=(const Win32OutputFile&) = delete;

  DiskStatus Append(std::span<const ByteSpan> pieces) override {
    if (file_ == INVALID_HANDLE_VALUE) return DiskStatus::Failed("the file is closed");
    for (const ByteSpan& piece : pieces) {
      std::size_t done = 0;
      while (done < piece.size()) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(piece.size() - done, 1U << 30));
        DWORD wrote = 0;
        if (::WriteFile(file_, piece.data() + done, want, &wrote, nullptr) == 0) {
          return FromError(GetLastError());
        }
        done += wrote;
      }
    }
    return DiskStatus::Ok();
  }

  DiskStatus Commit(std::optional<std::int64_t> modification_time) override;

 private:
  HANDLE file_;
  std::wstring temporary_;  // both native paths
  std::wstring target_;
  std::string name_;  // the target's, in its directory
  PendingSlot slot_;
  Win32Disk* disk_;
  bool committed_ = false;
};

class Win32OutputDirectory : public OutputDirectory {
 public:
  Win32OutputDirectory(std::string path, Win32Disk* disk) : path_(std::move(path)), disk_(disk) {}

  std::unique_ptr<OutputFile> CreateFile(std::string_view name, DiskStatus* status) override;

 private:
  std::string path_;
  Win32Disk* disk_;
};

class Win32Disk : public DiskInterface {
 public:
  Win32Disk() { RemovePendingFilesOnInterrupt(); }

  std::unique_ptr<FileImage> LoadFile(const std::string& path, DiskStatus* status) override {
    HANDLE file = CreateFileW(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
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
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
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
    const std::wstring native = NativePath(path);
    if (CreateDirectoryW(native.c_str(), nullptr) != 0) return DiskStatus::Ok();
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(native.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return DiskStatus::Ok();
    }
    return FromError(error);
  }

  bool IsDirectory(const std::string& path) override {
    DWORD attributes = GetFileAttributesW(NativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  void Protect(const std::string& path) override {
    if (std::optional<FileIdentity> identity = IdentityOf(NativePath(path))) {
      std::lock_guard<std::mutex> lock(mutex_);
      protected_.insert(*identity);
    }
  }

  std::unique_ptr<OutputDirectory> OpenDirectory(const std::string& root, std::string_view relative,
                                                 DiskStatus* status,
                                                 std::string* failed_level) override;

  bool IsProtected(const FileIdentity& identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    return protected_.count(identity) != 0;
  }

 private:
  std::mutex mutex_;
  std::set<FileIdentity> protected_;
};

// The long name the file system keeps for the file `handle` is open on,
// however it was reached; empty when it cannot say.
std::wstring KeptName(HANDLE handle) {
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_NONE;
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(), MAX_PATH, kFlags);
  if (length >= MAX_PATH) {
    path.resize(length);
    length = GetFinalPathNameByHandleW(handle, path.data(), length, kFlags);
    if (length >= path.size()) return {};
  }
  path.resize(length);
  const std::size_t last = path.find_last_of(L'\\');
  return last == std::wstring::npos ? path : path.substr(last + 1);
}

// Whether `name` reaches a file by its own name rather than by the short
// (8.3) name of a file called otherwise, in which case `kept` gets that name.
bool ReachesByItsOwnName(HANDLE file, std::string_view name, std::string* kept) {
  const std::wstring found = KeptName(file);
  if (found.empty()) return true;
  *kept = WideToUtf8(found);
  return FoldCaseLikeWindows(*kept) == FoldCaseLikeWindows(name);
}

// What stands at `target` (named `name` in its directory) may be replaced:
// nothing, or a file of that name that is not protected. A reparse point is
// never replaced, nor written through, and a short name never replaces the
// file it stands for.
DiskStatus CheckReplaceable(const std::wstring& target, std::string_view name, Win32Disk* disk) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return DiskStatus::Ok();
  if (IsReparsePoint(attributes)) return DiskStatus::Link();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return DiskStatus::Failed("it is a directory");
  HANDLE file = CreateFileW(
      target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return DiskStatus::Ok();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  std::string kept;
  const bool own_name = ReachesByItsOwnName(file, name, &kept);
  CloseHandle(file);
  if (!own_name) return DiskStatus::Failed("it is the short name of " + kept);
  if (known &&
      disk->IsProtected({info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow})) {
    return DiskStatus::Failed("it is a file being read");
  }
  return DiskStatus::Ok();
}

std::unique_ptr<OutputDirectory> Win32Disk::OpenDirectory(const std::string& root,
                                                          std::string_view relative,
                                                          DiskStatus* status,
                                                          std::string* failed_level) {
  std::string level;
  for (std::string_view piece : DirectoryPieces(relative)) {
    if (!level.empty()) level += '/';
    level += piece;
    const std::string path = JoinPath(root, level);
    const std::wstring native = NativePath(path);
    DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && CreateDirectoryW(native.c_str(), nullptr) == 0 &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      *status = FromError(GetLastError());
      if (failed_level != nullptr) *failed_level = path;
      return nullptr;
    }
    attributes = GetFileAttributesW(native.c_str());
    if (IsReparsePoint(attributes) || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *status = IsReparsePoint(attributes) ? DiskStatus::Link() : FromError(ERROR_DIRECTORY);
      if (failed_level != nullptr) *failed_level = path;
      return nullptr;
    }
  }
  *status = DiskStatus::Ok();
  return std::make_unique<Win32OutputDirectory>(JoinPath(root, level), this);
}

std::unique_ptr<OutputFile> Win32OutputDirectory::CreateFile(std::string_view name,
                                                             DiskStatus* status) {
  // One component: a separator in it would reach past the levels checked.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) {
    *status = FromError(ERROR_INVALID_NAME);
    return nullptr;
  }
  const std::wstring target = NativePath(JoinPath(path_, name));
  *status = CheckReplaceable(target, name, disk_);
  if (!status->ok) return nullptr;
  // Written under a name of its own in the same folder, then moved over the
  // target: the old file stays whole until the new one is. Deleting stays
  // allowed, so that Ctrl+C can remove it while it is open.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::wstring temporary = NativePath(JoinPath(path_, TemporaryName()));
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      return std::make_unique<Win32OutputFile>(file, std::move(temporary), target,
                                               std::string(name), disk_);
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  *status = FromError(GetLastError());
  return nullptr;
}

DiskStatus Win32OutputFile::Commit(std::optional<std::int64_t> modification_time) {
  if (file_ == INVALID_HANDLE_VALUE) return DiskStatus::Failed("the file is closed");
  DWORD error = ERROR_SUCCESS;
  if (modification_time) {
    const FILETIME written = FileTimeOf(*modification_time);
    if (SetFileTime(file_, nullptr, &written, &written) == 0) error = GetLastError();
  }
  if (CloseHandle(file_) == 0 && error == ERROR_SUCCESS) error = GetLastError();
  file_ = INVALID_HANDLE_VALUE;
  if (error != ERROR_SUCCESS) return FromError(error);
  DiskStatus replaceable = CheckReplaceable(target_, name_, disk_);
  if (!replaceable.ok) return replaceable;
  if (MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    return FromError(GetLastError());
  }
  committed_ = true;
  return DiskStatus::Ok();
}

}  // namespace

DiskInterface& RealDisk() {
  static Win32Disk disk;
  return disk;
}

}  // namespace zarvok
