// The standard streams as byte streams: an archive read from standard input
// ("-"), sound files written to standard output (-O).
#pragma once

#include <memory>
#include <span>

#include "platform/disk_interface.h"
#include "util/coding.h"

namespace zarvok {

bool StandardInputIsTerminal();

// Reads standard input to its end (a regular file behind it may be mapped
// instead), as DiskInterface::LoadFileBeginningWith reads a stream: one whose
// first bytes are not `signature` is read no further. nullptr, with `status`
// set, when it cannot be read.
std::unique_ptr<FileImage> LoadStandardInput(ByteSpan signature, Status* status);

// From now on standard output takes bytes as they are: on Windows it is no
// longer a text stream that would turn each 0x0A into 0x0D 0x0A.
void SetStandardOutputBinary();

// Writes the pieces, in order, to standard output itself, past any buffer:
// once it returns true they are out, and a failure belongs to them alone.
// False, with errno set (EPIPE when the reader is gone), when not all of
// them went out.
bool WriteStandardOutputBytes(std::span<const ByteSpan> pieces);

}  // namespace zarvok
