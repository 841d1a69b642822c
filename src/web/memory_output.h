// An output directory that keeps the one file written into it in memory:
// the page hands the bytes to the browser instead of a disk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/disk_interface.h"

namespace zarvok {

class MemoryOutput : public OutputDirectory {
 public:
  // The last file committed; its bytes live until the next CreateFile.
  std::span<const std::uint8_t> file() const { return committed_; }

  std::unique_ptr<OutputFile> CreateFile(std::string_view name, Status* status) override;

 private:
  class File;

  std::vector<std::uint8_t> pending_;
  std::span<const std::uint8_t> committed_;
};

}  // namespace zarvok
