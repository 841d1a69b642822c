// The narrow seam through which the tool reaches the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/coding.h"
#include "util/status.h"

namespace zarvok {

// What Commit does with a file that stands at the name already.
enum class ExistingFile {
  kReplace,  // the new file replaces it
  kKeep,     // it stays, and the new file is dropped
  kUpdate,   // it is replaced only when the new file's modification time is later
};

// What a Commit that worked did. Keeping the file there is no failure, so it
// is said here and not on the Status, whose ok() then means one thing.
enum class CommitOutcome {
  kPlaced,  // the new file stands under the name
  kKept,    // the file already there stays, and the new file is dropped
};

// The bytes of a whole file, held for as long as the image lives.
class FileImage {
 public:
  virtual ~FileImage() = default;
  virtual ByteSpan Bytes() const = 0;
  // The bytes before `end` are done with: a mapped image may drop them from
  // memory. They stay readable (from the file again) should anyone look.
  virtual void Release(std::size_t end) { static_cast<void>(end); }
  // The same for the bytes in [begin, end) alone, wherever they lie (the
  // central directory, read ahead of the entries).
  virtual void ReleaseRange(std::size_t begin, std::size_t end) {
    static_cast<void>(begin);
    static_cast<void>(end);
  }
  // True once the file was found cut short under a read: bytes past its new
  // end read as zeros, and files written from them are not kept.
  virtual bool Changed() const { return false; }
  // Copies the bytes from `offset` (which with `into` lies within Bytes())
  // into `into`. A mapped image reads them from the file instead, so that
  // they take no room in the process; what the file no longer holds reads as
  // zeros and marks it changed.
  virtual void Read(std::size_t offset, std::span<std::uint8_t> into) const {
    const ByteSpan bytes = Bytes().subspan(offset, into.size());
    std::copy(bytes.begin(), bytes.end(), into.begin());
  }
  // True when Read takes no room in the process: the bytes that entries are
  // read from need not count against the memory the pool may hold.
  virtual bool ReadsApart() const { return false; }
};

// A file being written. Nothing shows under its name until Commit, which
// puts the whole file there at once; one that is not committed (or whose
// run is interrupted) leaves no trace, and the file it would have replaced
// stays as it was.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Appends the pieces, in order.
  virtual Status Append(std::span<const ByteSpan> pieces) = 0;
  // Gives the file `modification_time` (seconds since 1970) when there is
  // one and puts it under its name. A file already there is replaced, or
  // left as it is as SetExisting asked; the choice is made against what
  // stands there at that moment, and `outcome` says which it was whenever
  // the status is ok. A file that cannot be replaced because it is
  // read-only fails with the system's reason.
  virtual Status Commit(std::optional<std::int64_t> modification_time, CommitOutcome* outcome) = 0;

  // How Commit treats a file already at the name; kReplace unless set.
  void SetExisting(ExistingFile existing) { existing_ = existing; }

 protected:
  ExistingFile existing() const { return existing_; }

 private:
  ExistingFile existing_ = ExistingFile::kReplace;
};

// A directory below the output root, held open: its files are made in it
// without looking its path up again.
class OutputDirectory {
 public:
  virtual ~OutputDirectory() = default;
  // Starts the file `name` (one path component). Its Commit fails when a
  // symbolic link stands at the name, or the file there is one that must
  // not be written over. Several threads may call it at once.
  virtual std::unique_ptr<OutputFile> CreateFile(std::string_view name, Status* status) = 0;
};

class DiskInterface {
 public:
  virtual ~DiskInterface() = default;

  // Loads the whole file; nullptr (with `status` set) when it cannot be read.
  virtual std::unique_ptr<FileImage> LoadFile(const std::string& path, Status* status) = 0;

  // The same, except that a stream (a pipe, a device) whose first bytes are
  // not `signature` is read no further: its image holds only what was read,
  // which does not begin with it. A stream that does is held on the disk,
  // not in memory, however long it is.
  virtual std::unique_ptr<FileImage> LoadFileBeginningWith(const std::string& path,
                                                           ByteSpan signature, Status* status) {
    static_cast<void>(signature);
    return LoadFile(path, status);
  }

  // Creates one directory; succeeds too when the name exists already.
  virtual Status MakeDirectory(const std::string& path) = 0;

  virtual bool IsDirectory(const std::string& path) = 0;

  // The file's modification time (seconds since 1970), none when it cannot
  // be had (or the disk keeps none).
  virtual std::optional<std::int64_t> ModificationTime(const std::string& path) {
    static_cast<void>(path);
    return std::nullopt;
  }

  // The file at `path` (an archive or an input of this run) is never written
  // over while the run lasts, loaded or not.
  virtual void Protect(const std::string& path) = 0;

  // Opens `relative` ('/' between its pieces; "" for the root itself) below
  // the directory `root`, making each level that is missing, one call per
  // level. A symbolic link below the root is never followed: it fails the
  // open. On failure `failed_level` (when given) gets the path of the level
  // that failed.
  virtual std::unique_ptr<OutputDirectory> OpenDirectory(const std::string& root,
                                                         std::string_view relative, Status* status,
                                                         std::string* failed_level) = 0;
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
