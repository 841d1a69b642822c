#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "platform/file_removal.h"
#include "platform/relative_open_win32.h"

namespace zarvok {
namespace {

// The path that `handle` is open on, as the system resolved it; "" when it
// cannot tell.
std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

// True when `file` is open on the entry `name` of `directory` itself. Wine
// opens a Unix link to a file as its target even when told not to follow
// reparse points, and shows it as a regular file; its path is the target's.
// Where no path can be had, the open itself is trusted, as Windows keeps it
// on the entry.
bool IsTheEntryItself(HANDLE file, HANDLE directory, std::wstring_view name) {
  const std::wstring directory_path = FinalPathOf(directory);
  const std::wstring file_path = FinalPathOf(file);
  if (directory_path.empty() || file_path.empty()) return true;
  std::wstring expected = directory_path;
  if (expected.back() != L'\\') expected += L'\\';
  expected += name;
  return CompareStringOrdinal(expected.data(), static_cast<int>(expected.size()), file_path.data(),
                              static_cast<int>(file_path.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool RemoveFileEntry(void* directory, std::wstring_view name, Removal removal) {
  // A leftover's open shares no writing: Windows refuses it while a live
  // writer holds the file, whatever its name says of the writer.
  const DWORD share = removal == Removal::kLeftover
                          ? FILE_SHARE_READ
                          : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const RelativeOpen file = OpenRelative(directory, name, DELETE | FILE_READ_ATTRIBUTES, share,
                                         OpenDisposition::kExisting, OpenKind::kFile);
  if (file.handle == INVALID_HANDLE_VALUE) return false;
  const DWORD attributes = AttributesOf(file.handle);
  bool removed = false;
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      IsTheEntryItself(file.handle, directory, name)) {
    // Through the handle: the file checked is the file removed.
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    removed = SetFileInformationByHandle(file.handle, FileDispositionInfo, &dispose,
                                         sizeof(dispose)) != 0;
  }
  CloseHandle(file.handle);
  return removed;
}

}  // namespace zarvok
