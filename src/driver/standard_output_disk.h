// -O: the sound files go to standard output, one after another, instead of
// into files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/disk_interface.h"

namespace zarvok {

// Reads through `disk`; every directory it opens is standard output, made
// of nothing, and every file made in it appends its bytes there as they
// come. A file that is never committed has had its bytes sent all the same:
// standard output cannot take them back, so the one who reads it must write
// the files one at a time (one worker) for them to stay apart and in order.
class StandardOutputDisk : public DiskInterface {
 public:
  explicit StandardOutputDisk(DiskInterface& disk) : disk_(disk) {}

  std::unique_ptr<FileImage> LoadFile(const std::string& path, Status* status) override {
    return disk_.LoadFile(path, status);
  }
  Status MakeDirectory(const std::string&) override { return Status::Ok(); }
  bool IsDirectory(const std::string& path) override { return disk_.IsDirectory(path); }
  void Protect(const std::string& path) override { disk_.Protect(path); }
  std::unique_ptr<OutputDirectory> OpenDirectory(const std::string& root, std::string_view relative,
                                                 Status* status,
                                                 std::string* failed_level) override;

 private:
  DiskInterface& disk_;
};

}  // namespace zarvok
