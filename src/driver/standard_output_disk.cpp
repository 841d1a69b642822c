#include "driver/standard_output_disk.h"

#include <cerrno>
#include <cstring>

#include "platform/pending_files.h"
#include "platform/standard_io.h"

namespace zarvok {
namespace {

class StandardOutputFile : public OutputFile {
 public:
  // Nothing is held back: the file whose write fails is the one that lost
  // its bytes.
  DiskStatus Append(std::span<const ByteSpan> pieces) override {
    if (WriteStandardOutputBytes(pieces)) return DiskStatus::Ok();
    const int error = errno != 0 ? errno : EIO;
    // The reader took what it wanted; the files are the run's product, and
    // no one is left to take the rest.
    if (error == EPIPE) EndAsClosedPipe();
    return DiskStatus::Failed(std::strerror(error));
  }
  // The bytes are out already; a time has nowhere to go.
  DiskStatus Commit(std::optional<std::int64_t>) override { return DiskStatus::Ok(); }
};

class StandardOutputDirectory : public OutputDirectory {
 public:
  std::unique_ptr<OutputFile> CreateFile(std::string_view, DiskStatus* status) override {
    *status = DiskStatus::Ok();
    return std::make_unique<StandardOutputFile>();
  }
};

}  // namespace

std::unique_ptr<OutputDirectory> StandardOutputDisk::OpenDirectory(const std::string&,
                                                                   std::string_view,
                                                                   DiskStatus* status,
                                                                   std::string*) {
  *status = DiskStatus::Ok();
  return std::make_unique<StandardOutputDirectory>();
}

}  // namespace zarvok
