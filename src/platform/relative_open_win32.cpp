/*
 * Opens, inspects and renames names relative to a directory handle through the native calls, so no
 * full path is built. Names go in as counted strings that borrow the caller's characters, and
 * native failure statuses come back as Windows error codes where the result has room for one. A
 * look-up by name needs a handle that has not been asked before, so the reopening call supplies a
 * fresh one for it.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/relative_open_win32.h"

#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/nt_calls_win32.h"

namespace zarvok {
namespace {

// The most UTF-16 units a counted string holds.
constexpr std::size_t kLongestName = 32767;

ULONG NtDisposition(OpenDisposition disposition) {
  switch (disposition) {
    case OpenDisposition::kExisting:
      return FILE_OPEN;
    case OpenDisposition::kNew:
      return FILE_CREATE;
    case OpenDisposition::kExistingOrMade:
      return FILE_OPEN_IF;
  }
  // Reached only by a value outside the enum; FILE_OPEN creates nothing.
  return FILE_OPEN;
}

ULONG NtOptions(OpenKind kind) {
  // Synchronous mode makes later calls on the handle finish before they return. It requires
  // SYNCHRONIZE access, which OpenRelative adds to whatever the caller asks for.
  ULONG options = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT;
  if (kind == OpenKind::kDirectory) options |= FILE_DIRECTORY_FILE;
  if (kind == OpenKind::kFile) options |= FILE_NON_DIRECTORY_FILE;
  return options;
}

}  // namespace

RelativeOpen OpenRelative(HANDLE directory, std::wstring_view name, ACCESS_MASK access, DWORD share,
                          OpenDisposition disposition, OpenKind kind) {
  RelativeOpen opened;
  // A UNICODE_STRING counts bytes in 16 bits.
  if (name.empty() || name.size() > kLongestName) {
    opened.error = ERROR_INVALID_NAME;
    return opened;
  }
  UNICODE_STRING object_name;
  // Lengths are in bytes: the longest name, 32767 units, gives 65534, which still fits in 16 bits.
  // No terminator is needed or counted.
  object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  object_name.Buffer = const_cast<wchar_t*>(name.data());
  OBJECT_ATTRIBUTES attributes;
  // Case ignored, as the Win32 calls open names.
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, directory, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  const NTSTATUS status =
      NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                   share, NtDisposition(disposition), NtOptions(kind), nullptr, 0);
  // Failure statuses are negative. The returned handle then stays INVALID_HANDLE_VALUE, never the
  // local nullptr.
  if (status < 0) {
    opened.error = RtlNtStatusToDosError(status);
    return opened;
  }
  opened.handle = handle;
  return opened;
}

DWORD AttributesOf(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof(info)) == 0) {
    // This value has all bits set, so compare with it before testing a single attribute, or every
    // test succeeds.
    return INVALID_FILE_ATTRIBUTES;
  }
  return info.FileAttributes;
}

DirectoryEntry LookUpEntry(HANDLE directory, std::wstring_view name) {
  DirectoryEntry entry;
  if (name.empty() || name.size() > kLongestName) return entry;
  UNICODE_STRING mask;
  mask.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  mask.MaximumLength = mask.Length;
  mask.Buffer = const_cast<wchar_t*>(name.data());
  // Room for one entry with the longest name a component may have.
  std::vector<std::byte> buffer(offsetof(FILE_DIRECTORY_INFORMATION, FileName) +
                                (kLongestName + 1) * sizeof(wchar_t));
  IO_STATUS_BLOCK io{};
  // Asks for a single entry, from the start of the listing, with the name as the filter.
  const NTSTATUS status = NtQueryDirectoryFile(directory, nullptr, nullptr, nullptr, &io,
                                               buffer.data(), static_cast<ULONG>(buffer.size()),
                                               FileDirectoryInformation, TRUE, &mask, TRUE);
  // Any failure, not just a missing name, leaves the entry as not found.
  if (status < 0) return entry;
  const auto* found = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(buffer.data());
  entry.found = true;
  // The length is in bytes and the name has no terminator: 24 bytes make 12 units.
  entry.name.assign(found->FileName, found->FileNameLength / sizeof(wchar_t));
  entry.attributes = found->FileAttributes;
  return entry;
}

HANDLE ReopenForLookUp(HANDLE directory) {
  // Backup semantics are what allow a directory to be opened here. The caller closes the new
  // handle.
  return ReOpenFile(directory, FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    FILE_FLAG_BACKUP_SEMANTICS);
}

DWORD RenameRelative(HANDLE file, HANDLE directory, std::wstring_view name, bool replace) {
  // The native call, which takes the name as it is: the Win32 one may make
  // a relative name a path from the current directory first.
  const std::size_t name_bytes = name.size() * sizeof(wchar_t);
  // Never smaller than the structure itself: in a 64-bit build a one-unit name needs 20 + 2 bytes,
  // but the structure takes 24.
  std::vector<std::byte> buffer(std::max(sizeof(FILE_RENAME_INFORMATION),
                                         offsetof(FILE_RENAME_INFORMATION, FileName) + name_bytes));
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = directory;
  info->FileNameLength = static_cast<ULONG>(name_bytes);
  std::memcpy(info->FileName, name.data(), name_bytes);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtSetInformationFile(file, &io, info, static_cast<ULONG>(buffer.size()),
                                               FileRenameInformation);
  return status < 0 ? RtlNtStatusToDosError(status) : ERROR_SUCCESS;
}

}  // namespace zarvok
