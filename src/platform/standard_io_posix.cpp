#include <unistd.h>

#include <cstdio>

#include "platform/standard_io.h"

namespace zarvok {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// The loading code reads pipes to their end and maps regular files.
std::unique_ptr<FileImage> LoadStandardInput(DiskStatus* status) {
  return RealDisk().LoadFile("/dev/stdin", status);
}

void SetStandardOutputBinary() {}

bool WriteStandardOutputBytes(ByteSpan bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

}  // namespace zarvok
