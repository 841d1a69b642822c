#include "driver/standard_output_disk.h"

#include <cerrno>
#include <cstring>

#include "platform/standard_io.h"

namespace zarvok {
namespace {

class StandardOutputFile : public OutputFile {
 public:
  DiskStatus Append(std::span<const ByteSpan> pieces) override {
    for (const ByteSpan piece : pieces) {
      if (!WriteStandardOutputBytes(piece)) {
        return DiskStatus::Failed(std::strerror(errno != 0 ? errno : EIO));
      }
    }
    return DiskStatus::Ok();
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
