#include <unistd.h>

#include <cstdio>

#include "platform/standard_io.h"

namespace zarvok {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// The loading code maps regular files and holds long streams on the disk.
std::unique_ptr<FileImage> LoadStandardInput(ByteSpan signature, DiskStatus* status) {
  return RealDisk().LoadFileBeginningWith("/dev/stdin", signature, status);
}

void SetStandardOutputBinary() {}

bool WriteStandardOutputBytes(ByteSpan bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

}  // namespace zarvok
