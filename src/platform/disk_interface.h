// The narrow seam through which the tool reaches the disk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/coding.h"

namespace zarvok {

// The outcome of one disk operation; `error` holds the system's reason.
struct DiskStatus {
  bool ok = true;
  std::string error;

  static DiskStatus Ok() { return {}; }
  static DiskStatus Failed(std::string reason) { return {false, std::move(reason)}; }
};

// The bytes of a whole file, held for as long as the image lives.
class FileImage {
 public:
  virtual ~FileImage() = default;
  virtual ByteSpan Bytes() const = 0;
  // The bytes before `end` are done with: a mapped image may drop them from
  // memory. They stay readable (from the file again) should anyone look.
  virtual void Release(std::size_t end) { static_cast<void>(end); }
};

class DiskInterface {
 public:
  virtual ~DiskInterface() = default;

  // Loads the whole file; nullptr (with `status` set) when it cannot be read.
  virtual std::unique_ptr<FileImage> LoadFile(const std::string& path, DiskStatus* status) = 0;

  // Creates one directory; succeeds too when the name exists already.
  virtual DiskStatus MakeDirectory(const std::string& path) = 0;

  virtual bool IsDirectory(const std::string& path) = 0;

  // Creates or empties the file and writes the pieces into it in order, and
  // gives it `modification_time` (seconds since 1970) when there is one. On
  // failure no file is left at `path`. A file whose image is loaded is never
  // written over.
  virtual DiskStatus WriteFile(const std::string& path, std::span<const ByteSpan> pieces,
                               std::optional<std::int64_t> modification_time) = 0;
};

// A loaded file held in memory.
class MemoryFileImage : public FileImage {
 public:
  explicit MemoryFileImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  ByteSpan Bytes() const override { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The disk of the machine the tool runs on.
DiskInterface& RealDisk();

}  // namespace zarvok
