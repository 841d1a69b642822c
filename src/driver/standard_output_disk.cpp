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
  Status Append(std::span<const ByteSpan> pieces) override {
    if (WriteStandardOutputBytes(pieces)) return Status::Ok();
    const int error = errno != 0 ? errno : EIO;
    // The reader took what it wanted; the files are the run's product, and
    // no one is left to take the rest.
    if (error == EPIPE) EndAsClosedPipe();
    return Status::Failed(std::strerror(error));
  }
  // The bytes are out already; a time has nowhere to go.
  Status Commit(std::optional<std::int64_t>, CommitOutcome* outcome) override {
    *outcome = CommitOutcome::kPlaced;
    return Status::Ok();
  }
};

class StandardOutputDirectory : public OutputDirectory {
 public:
  std::unique_ptr<OutputFile> CreateFile(std::string_view, Status* status) override {
    *status = Status::Ok();
    return std::make_unique<StandardOutputFile>();
  }
};

}  // namespace

std::unique_ptr<OutputDirectory> StandardOutputDisk::OpenDirectory(const std::string&,
                                                                   std::string_view, Status* status,
                                                                   std::string*) {
  *status = Status::Ok();
  return std::make_unique<StandardOutputDirectory>();
}

}  // namespace zarvok
