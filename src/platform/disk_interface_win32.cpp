#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// The interface has a CreateFile of its own; the system call is named in full.
#undef CreateFile

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/disk_interface.h"
#include "platform/file_removal.h"
#include "platform/native_path_win32.h"
#include "platform/pending_files.h"
#include "platform/relative_open_win32.h"
#include "platform/temporary_name.h"
#include "platform/utf16_win32.h"
#include "util/case_fold.h"
#include "util/directory_levels.h"
#include "util/path.h"

namespace zarvok {
namespace {

// The system's own words for an error code, in the user's language, without
// the trailing line end.
Status FromError(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason =
      length > 0 ? WideToUtf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  // A reason stands inside a line ("...: Access is denied; skipped"): no
  // line end and no sentence's period of its own.
  while (!reason.empty() &&
         std::string_view("\n\r .", 5).find(reason.back()) != std::string_view::npos) {
    reason.pop_back();
  }
  return Status::Failed(std::move(reason));
}

// A commit that leaves the file already at the name: it worked.
Status Kept(CommitOutcome* outcome) {
  *outcome = CommitOutcome::kKept;
  return Status::Ok();
}

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

// A Windows file time as whole seconds since 1970, rounded down.
std::int64_t UnixSecondsOf(const FILETIME& time) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

// Seconds since 1970 as 100-ns ticks since 1601, the Windows file time.
FILETIME FileTimeOf(std::int64_t unix_seconds) {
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

  void ReleaseRange(std::size_t begin, std::size_t end) override {
    end = std::min(end, size_);
    if (begin < end) VirtualUnlock(const_cast<std::uint8_t*>(view_) + begin, end - begin);
  }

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

// A file is known by its volume and its identifier on it, whatever its name.
using FileIdentity = std::pair<ULONGLONG, std::array<BYTE, 16>>;

// Asked of the handle alone, so that no path is looked at.
std::optional<FileIdentity> IdentityOfHandle(HANDLE file) {
  FILE_ID_INFO info{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof(info)) == 0) {
    return std::nullopt;
  }
  FileIdentity identity{info.VolumeSerialNumber, {}};
  std::copy(std::begin(info.FileId.Identifier), std::end(info.FileId.Identifier),
            identity.second.begin());
  return identity;
}

// The identity of what stands at `path`, a link itself rather than its target.
std::optional<FileIdentity> IdentityOf(const std::wstring& native) {
  HANDLE file = CreateFileW(
      native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = IdentityOfHandle(file);
  CloseHandle(file);
  return identity;
}

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

class Win32Disk;

// A directory held open below the output root; the files made in it share it.
class DirectoryHandle {
 public:
  DirectoryHandle(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~DirectoryHandle() { CloseHandle(handle_); }
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  HANDLE handle() const { return handle_; }
  // Its path, for what cannot take a handle: removing files on Ctrl+C.
  const std::string& path() const { return path_; }

 private:
  HANDLE handle_;
  std::string path_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What Commit needs to know of the file at `name` in `directory`.
struct FileThere {
  FILETIME written{};      // when it was last written
  bool read_only = false;  // FILE_ATTRIBUTE_READONLY
};

// The file `name` in `directory`; nullopt when there is none.
std::optional<FileThere> FileAt(HANDLE directory, std::wstring_view name) {
  const RelativeOpen there = OpenRelative(directory, name, FILE_READ_ATTRIBUTES, kShareAll,
                                          OpenDisposition::kExisting, OpenKind::kAny);
  if (there.handle == INVALID_HANDLE_VALUE) return std::nullopt;
  FILE_BASIC_INFO basic{};
  const bool known =
      GetFileInformationByHandleEx(there.handle, FileBasicInfo, &basic, sizeof(basic)) != 0;
  CloseHandle(there.handle);
  FileThere file;
  if (known) {
    file.written.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart & 0xFFFFFFFF);
    file.written.dwHighDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart >> 32);
    file.read_only = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  }
  return file;
}

class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(HANDLE file, std::shared_ptr<DirectoryHandle> directory, std::wstring temporary,
                  std::string name, PendingSlot slot, Win32Disk* disk)
      : file_(file),
        directory_(std::move(directory)),
        temporary_(std::move(temporary)),
        name_(std::move(name)),
        slot_(slot),
        disk_(disk) {}
  ~Win32OutputFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!committed_) RemoveFileEntry(directory_->handle(), temporary_, Removal::kOwnFile);
    RemovePendingFile(slot_);
  }
  Win32OutputFile(const Win32OutputFile&) = delete;
  Win32OutputFile& operator=(const Win32OutputFile&) = delete;

  Status Append(std::span<const ByteSpan> pieces) override {
    if (file_ == INVALID_HANDLE_VALUE) return Status::Failed("the file is closed");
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
    return Status::Ok();
  }

  Status Commit(std::optional<std::int64_t> modification_time, CommitOutcome* outcome) override;

 private:
  HANDLE file_;
  std::shared_ptr<DirectoryHandle> directory_;
  std::wstring temporary_;  // both names in the directory
  std::string name_;
  PendingSlot slot_;
  Win32Disk* disk_;
  bool committed_ = false;
};

// Shared by the workers of a run: the handle is only named as the root of
// relative opens and renames, and a listing goes through a handle of its own.
class Win32OutputDirectory : public OutputDirectory {
 public:
  Win32OutputDirectory(std::shared_ptr<DirectoryHandle> handle, Win32Disk* disk)
      : handle_(std::move(handle)), disk_(disk) {}

  std::unique_ptr<OutputFile> CreateFile(std::string_view name, Status* status) override;

 private:
  std::shared_ptr<DirectoryHandle> handle_;
  Win32Disk* disk_;
  std::once_flag looked_for_leftovers_;
};

class Win32Disk : public DiskInterface {
 public:
  Win32Disk() { RemovePendingFilesOnInterrupt(); }

  std::unique_ptr<FileImage> LoadFile(const std::string& path, Status* status) override {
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
    *status = Status::Ok();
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

  Status MakeDirectory(const std::string& path) override {
    const std::wstring native = NativePath(path);
    if (CreateDirectoryW(native.c_str(), nullptr) != 0) return Status::Ok();
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(native.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Status::Ok();
    }
    return FromError(error);
  }

  bool IsDirectory(const std::string& path) override {
    DWORD attributes = GetFileAttributesW(NativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  std::optional<std::int64_t> ModificationTime(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(NativePath(path).c_str(), GetFileExInfoStandard, &data) == 0) {
      return std::nullopt;
    }
    return UnixSecondsOf(data.ftLastWriteTime);
  }

  void Protect(const std::string& path) override {
    if (std::optional<FileIdentity> identity = IdentityOf(NativePath(path))) {
      std::lock_guard<std::mutex> lock(mutex_);
      protected_.insert(*identity);
    }
  }

  std::unique_ptr<OutputDirectory> OpenDirectory(const std::string& root, std::string_view relative,
                                                 Status* status,
                                                 std::string* failed_level) override;

  bool IsProtected(const FileIdentity& identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    return protected_.count(identity) != 0;
  }

 private:
  std::mutex mutex_;
  std::set<FileIdentity> protected_;
};

// What the listing of `directory` (a handle not asked before) says of
// `name` stops it from being written through: a reparse point, which the
// open itself may not show (Wine opens a Unix link's target), or a short
// (8.3) name of an entry called otherwise.
Status CheckListedEntry(HANDLE directory, std::string_view name) {
  const DirectoryEntry entry = LookUpEntry(directory, Utf8ToWide(name));
  if (!entry.found) return Status::Ok();
  if (IsReparsePoint(entry.attributes)) return Status::Link();
  const std::string kept = WideToUtf8(entry.name);
  if (FoldCaseLikeWindows(kept) == FoldCaseLikeWindows(name)) return Status::Ok();
  return Status::Failed("it is the short name of " + kept);
}

// What stands at `name` in `directory` may be replaced: nothing, or a file
// of that name that is not protected. A reparse point is never replaced, nor
// written through, and a short name never replaces the file it stands for.
Status CheckReplaceable(HANDLE directory, std::string_view name, Win32Disk* disk) {
  const RelativeOpen target = OpenRelative(directory, Utf8ToWide(name), FILE_READ_ATTRIBUTES,
                                           kShareAll, OpenDisposition::kExisting, OpenKind::kAny);
  if (target.handle == INVALID_HANDLE_VALUE) {
    const bool missing =
        target.error == ERROR_FILE_NOT_FOUND || target.error == ERROR_PATH_NOT_FOUND;
    return missing ? Status::Ok() : FromError(target.error);
  }
  const DWORD attributes = AttributesOf(target.handle);
  const std::optional<FileIdentity> identity = IdentityOfHandle(target.handle);
  CloseHandle(target.handle);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FromError(GetLastError());
  if (IsReparsePoint(attributes)) return Status::Link();
  HANDLE listing = ReopenForLookUp(directory);
  if (listing == INVALID_HANDLE_VALUE) return FromError(GetLastError());
  const Status listed = CheckListedEntry(listing, name);
  CloseHandle(listing);
  if (!listed.ok()) return listed;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Status::Failed("it is a directory");
  if (identity && disk->IsProtected(*identity)) {
    return Status::BeingRead();
  }
  return Status::Ok();
}

// Opens the directory `name` in `parent` (a handle not asked before), made
// first when it is missing; never through a reparse point, nor by another
// directory's short name.
HANDLE OpenLevel(HANDLE parent, std::string_view name, Status* status) {
  constexpr ACCESS_MASK kAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
  const std::wstring wide = Utf8ToWide(name);
  const RelativeOpen level = OpenRelative(parent, wide, kAccess, kShareAll,
                                          OpenDisposition::kExistingOrMade, OpenKind::kDirectory);
  if (level.handle == INVALID_HANDLE_VALUE) {
    // A link to a file is no directory either, but is named as a link.
    const bool link = IsReparsePoint(LookUpEntry(parent, wide).attributes);
    *status = link ? Status::Link() : FromError(level.error);
    return INVALID_HANDLE_VALUE;
  }
  // Looked at once the level is held: what the handle is open on stays.
  if (IsReparsePoint(AttributesOf(level.handle))) {
    *status = Status::Link();
  } else {
    *status = CheckListedEntry(parent, name);
  }
  if (status->ok()) return level.handle;
  CloseHandle(level.handle);
  return INVALID_HANDLE_VALUE;
}

std::unique_ptr<OutputDirectory> Win32Disk::OpenDirectory(const std::string& root,
                                                          std::string_view relative, Status* status,
                                                          std::string* failed_level) {
  // The root is the user's to choose, and may itself be a link. Below it
  // each level is opened from the one above, so that no path is walked
  // again: the whole chain costs one open per level.
  // With its separator: "C:" alone would be the drive's current directory.
  HANDLE handle =
      CreateFileW(NativePath(root.empty() ? "." : JoinPath(root, "")).c_str(),
                  FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *status = FromError(GetLastError());
    if (failed_level != nullptr) *failed_level = root;
    return nullptr;
  }
  std::string path = JoinPath(root, "");
  const bool reached =
      WalkDirectoryLevels(root, relative, failed_level, [&](const DirectoryLevels& level) {
        HANDLE next = OpenLevel(handle, level.name(), status);
        CloseHandle(handle);
        handle = next;
        path = level.path();
        return handle != INVALID_HANDLE_VALUE;
      });
  if (!reached) return nullptr;
  *status = Status::Ok();
  return std::make_unique<Win32OutputDirectory>(std::make_shared<DirectoryHandle>(handle, path),
                                                this);
}

std::unique_ptr<OutputFile> Win32OutputDirectory::CreateFile(std::string_view name,
                                                             Status* status) {
  // One component: a separator in it would reach past the levels checked.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) {
    *status = FromError(ERROR_INVALID_NAME);
    return nullptr;
  }
  *status = CheckReplaceable(handle_->handle(), name, disk_);
  if (!status->ok()) return nullptr;
  // What killed runs left here goes first, once per directory.
  std::call_once(looked_for_leftovers_,
                 [this] { RemoveStaleTemporaries(handle_->handle(), handle_->path()); });
  // Written under a name of its own in the same folder, then renamed over
  // the target: the old file stays whole until the new one is. Deleting
  // stays allowed, so that Ctrl+C can remove it while it is open.
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 16 && error == ERROR_FILE_EXISTS; ++attempt) {
    const std::string temporary_name = NextTemporaryName();
    std::wstring temporary = Utf8ToWide(temporary_name);
    // Noted before it exists: Ctrl+C never misses a file.
    PendingSlot slot = BeginPendingFile(handle_->handle(), temporary,
                                        NativePath(JoinPath(handle_->path(), temporary_name)));
    const RelativeOpen file =
        OpenRelative(handle_->handle(), temporary, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                     OpenDisposition::kNew, OpenKind::kFile);
    EndPendingCreation(&slot, file.handle != INVALID_HANDLE_VALUE);
    if (file.handle != INVALID_HANDLE_VALUE) {
      return std::make_unique<Win32OutputFile>(file.handle, handle_, std::move(temporary),
                                               std::string(name), slot, disk_);
    }
    error = file.error;
  }
  *status = FromError(error);
  return nullptr;
}

Status Win32OutputFile::Commit(std::optional<std::int64_t> modification_time,
                               CommitOutcome* outcome) {
  *outcome = CommitOutcome::kPlaced;
  if (file_ == INVALID_HANDLE_VALUE) return Status::Failed("the file is closed");
  DWORD error = ERROR_SUCCESS;
  if (modification_time) {
    const FILETIME written = FileTimeOf(*modification_time);
    if (SetFileTime(file_, nullptr, &written, &written) == 0) error = GetLastError();
  }
  if (CloseHandle(file_) == 0 && error == ERROR_SUCCESS) error = GetLastError();
  file_ = INVALID_HANDLE_VALUE;
  if (error != ERROR_SUCCESS) return FromError(error);
  // Looked at only now, right before the rename, so that nothing put there
  // meanwhile is missed. A file that appears between the look and the
  // rename is looked at again; where a file must not be replaced, the rename
  // itself refuses to.
  const HANDLE directory = directory_->handle();
  constexpr int kLooks = 4;
  for (int look = 0; look < kLooks; ++look) {
    Status replaceable = CheckReplaceable(directory, name_, disk_);
    if (!replaceable.ok()) return replaceable;
    const std::optional<FileThere> there = FileAt(directory, Utf8ToWide(name_));
    if (there && existing() == ExistingFile::kKeep) return Kept(outcome);
    if (there && existing() == ExistingFile::kUpdate) {
      const FILETIME entry_time = modification_time ? FileTimeOf(*modification_time) : FILETIME{};
      if (!modification_time || CompareFileTime(&entry_time, &there->written) <= 0) {
        return Kept(outcome);
      }
    }
    // Windows' move refuses to replace a read-only file; Wine's does not.
    if (there && there->read_only) return FromError(ERROR_ACCESS_DENIED);
    const bool replace = there.has_value() || existing() == ExistingFile::kReplace;
    // Opened again to be renamed: a close that fails leaves nothing behind.
    const RelativeOpen file = OpenRelative(directory, temporary_, DELETE, kShareAll,
                                           OpenDisposition::kExisting, OpenKind::kFile);
    if (file.handle == INVALID_HANDLE_VALUE) return FromError(file.error);
    error = RenameRelative(file.handle, directory, Utf8ToWide(name_), replace);
    CloseHandle(file.handle);
    if (error == ERROR_SUCCESS) {
      committed_ = true;
      return Status::Ok();
    }
    if (replace || (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)) {
      return FromError(error);
    }
    if (existing() == ExistingFile::kKeep) return Kept(outcome);
  }
  return Kept(outcome);
}

}  // namespace

DiskInterface& RealDisk() {
  static Win32Disk disk;
  return disk;
}

}  // namespace zarvok
