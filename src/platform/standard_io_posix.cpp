#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/standard_io.h"
#include "platform/write_all_posix.h"

namespace zarvok {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// The loading code maps regular files and holds long streams on the disk.
std::unique_ptr<FileImage> LoadStandardInput(ByteSpan signature, Status* status) {
  return RealDisk().LoadFileBeginningWith("/dev/stdin", signature, status);
}

void SetStandardOutputBinary() {}

bool WriteStandardOutputBytes(std::span<const ByteSpan> pieces) {
  // Whatever went through the stream before comes first.
  if (std::fflush(stdout) != 0) return false;
  int error = 0;
  if (WriteAll(STDOUT_FILENO, pieces, &error)) return true;
  // The caller tells a reader that went away (EPIPE) by errno.
  errno = error;
  return false;
}

}  // namespace zarvok
