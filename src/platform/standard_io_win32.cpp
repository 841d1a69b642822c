#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/standard_io.h"

namespace zarvok {
namespace {

constexpr DWORD kReadChunk = DWORD{1} << 16;
constexpr std::size_t kWriteChunk = std::size_t{1} << 24;

// A write's failure as the runtime would have named it; a pipe whose reader
// is gone says so in one of three ways.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

}  // namespace

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

// Read through the handle itself, past the runtime's text mode.
std::unique_ptr<FileImage> LoadStandardInput(ByteSpan signature, Status* status) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || input == nullptr) {
    *status = Status::Failed("there is no standard input");
    return nullptr;
  }
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kReadChunk);
    DWORD got = 0;
    if (ReadFile(input, bytes.data() + used, kReadChunk, &got, nullptr) == 0) {
      const DWORD error = GetLastError();
      bytes.resize(used);
      // The writing end of a pipe was closed: that is its end.
      if (error == ERROR_BROKEN_PIPE) break;
      *status = Status::Failed("read error " + std::to_string(error));
      return nullptr;
    }
    bytes.resize(used + got);
    if (got == 0) break;
    // A stream that does not begin as it must is not read on.
    if (used < signature.size() && bytes.size() >= signature.size() &&
        !std::equal(signature.begin(), signature.end(), bytes.begin())) {
      break;
    }
  }
  *status = Status::Ok();
  return std::make_unique<MemoryFileImage>(std::move(bytes));
}

void SetStandardOutputBinary() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool WriteStandardOutputBytes(std::span<const ByteSpan> pieces) {
  // Whatever went through the stream before comes first.
  if (std::fflush(stdout) != 0) return false;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  for (ByteSpan piece : pieces) {
    while (!piece.empty()) {
      const DWORD size = static_cast<DWORD>(std::min<std::size_t>(piece.size(), kWriteChunk));
      DWORD written = 0;
      if (WriteFile(output, piece.data(), size, &written, nullptr) == 0) {
        const DWORD error = GetLastError();
        errno = ErrnoOf(error);
        return false;
      }
      if (written == 0) {
        errno = EIO;
        return false;
      }
      piece = piece.subspan(written);
    }
  }
  return true;
}

}  // namespace zarvok
