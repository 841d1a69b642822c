/*
 * Drives ExtractArchive against a fake disk and a mute console, and turns each broken rule into an
 * abort. Paths are checked when the extractor makes, tests or opens a directory and when it
 * creates a file; sizes are added up during Append and compared at Commit. RunArchiveInput runs
 * the same bytes in three modes and compares their counts.
 */
#include "fuzz/archive_harness.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extract_archive.h"
#include "names/entry_name.h"
#include "util/coding.h"
#include "util/path.h"
#include "wave/wave_header.h"

namespace zarvok::fuzz {
namespace {

constexpr std::string_view kRoot = "/out";
constexpr std::string_view kArchivePath = "input.iwd";
// The data size is the last four bytes of the header: offset 2092 in one of 2096 bytes.
constexpr std::size_t kDataSizeOffset = kWaveHeaderSize - 4;

// Aborts instead of returning an error, because a fuzzer records a crash as a finding. The
// precision in the format is needed since a string_view need not end in a zero byte.
[[noreturn]] void Broken(const char* promise, std::string_view path) {
  std::fprintf(stderr, "broken promise: %s: %.*s\n", promise, static_cast<int>(path.size()),
               path.data());
  std::abort();
}

// The part of `path` below the root; aborts when it is not below it.
std::string_view BelowRoot(std::string_view path) {
  // The length test comes first so that path[4] exists. "/out/" is refused for having nothing
  // below the root, and "/outer/a" because its fifth character is not a slash.
  if (path.size() <= kRoot.size() + 1 || path.substr(0, kRoot.size()) != kRoot ||
      path[kRoot.size()] != '/') {
    Broken("path outside the output root", path);
  }
  std::string_view relative = path.substr(kRoot.size() + 1);
  if (CheckEntryName(relative, PlatformNameRules()) != NameVerdict::kSafe) {
    Broken("unsafe path below the output root", path);
  }
  return relative;
}

// A sound file: its first pieces are the header (empty for bare audio) and
// the start of the audio; the header's data size must match what follows.
class CheckingFile : public OutputFile {
 public:
  explicit CheckingFile(std::string path) : path_(std::move(path)) {}

  Status Append(std::span<const ByteSpan> pieces) override {
    // Only the first call carries the header; later calls may bring any number of pieces, all
    // audio.
    if (first_) {
      first_ = false;
      if (pieces.size() != 2) Broken("not header and audio", path_);
      const ByteSpan header = pieces[0];
      if (!header.empty()) {
        if (header.size() != kWaveHeaderSize ||
            std::string_view(reinterpret_cast<const char*>(header.data()), 4) != "RIFF") {
          Broken("header is not a 2096-byte RIFF header", path_);
        }
        // Taking the header size off in advance lets the loop below count all pieces alike: with
        // 100 bytes of audio, -2096 + 2096 + 100 leaves 100, the value the header must hold.
        data_size_ = DecodeFixed32(header.data() + kDataSizeOffset);
        written_ -= kWaveHeaderSize;
      }
    }
    for (const ByteSpan& piece : pieces) written_ += static_cast<std::int64_t>(piece.size());
    return Status::Ok();
  }

  Status Commit(std::optional<std::int64_t>, CommitOutcome* outcome) override {
    *outcome = CommitOutcome::kPlaced;
    // Bare audio leaves data_size_ unset, so there is no length to compare.
    if (data_size_ && *data_size_ != written_) Broken("file is not 2096 + audio bytes long", path_);
    return Status::Ok();
  }

 private:
  std::string path_;
  bool first_ = true;
  std::optional<std::int64_t> data_size_;
  std::int64_t written_ = 0;  // audio bytes, once the header is known
};

class CheckingDirectory : public OutputDirectory {
 public:
  explicit CheckingDirectory(std::string path) : path_(std::move(path)) {}

  std::unique_ptr<OutputFile> CreateFile(std::string_view name, Status* status) override {
    const std::string path = path_ + "/" + std::string(name);
    BelowRoot(path);
    *status = Status::Ok();
    return std::make_unique<CheckingFile>(path);
  }

 private:
  std::string path_;
};

// Keeps no record of what was made, and borrows the input, which must outlive it. The root itself
// does not pass BelowRoot, so MakeDirectory and IsDirectory may be asked only about paths under
// it.
class CheckingDisk : public DiskInterface {
 public:
  CheckingDisk(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::unique_ptr<FileImage> LoadFile(const std::string& path, Status* status) override {
    if (path != kArchivePath) Broken("opened another file", path);
    *status = Status::Ok();
    // Exactly the input's length, so that any read past it is caught.
    return std::make_unique<MemoryFileImage>(std::vector<std::uint8_t>(data_, data_ + size_));
  }

  Status MakeDirectory(const std::string& path) override {
    BelowRoot(path);
    return Status::Ok();
  }

  bool IsDirectory(const std::string& path) override {
    BelowRoot(path);
    return true;
  }

  void Protect(const std::string&) override {}

  std::unique_ptr<OutputDirectory> OpenDirectory(const std::string& root, std::string_view relative,
                                                 Status* status, std::string*) override {
    if (root != kRoot) Broken("another output root", root);
    std::string path(root);
    // Each prefix is checked as it grows: "sound/a" tests "/out/sound", then "/out/sound/a". An
    // empty `relative` has no pieces, so "/out" is opened without BelowRoot, which would refuse
    // it.
    for (std::string_view piece : DirectoryPieces(relative)) {
      path += '/';
      path += piece;
      BelowRoot(path);
    }
    *status = Status::Ok();
    return std::make_unique<CheckingDirectory>(path);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Discards the text, but the extractor's code for progress and messages still runs.
class SilentConsole : public Console {
 public:
  void Progress(std::string_view) override {}
  void Report(std::string_view) override {}
  void Listing(std::string_view) override {}
  void Status(std::string_view) override {}
  void ClearStatus() override {}
  void Message(std::string_view, std::string_view, MessageStyle) override {}
  std::string FinishOutput() override { return {}; }
};

}  // namespace

std::uint64_t RunArchiveInput(const std::uint8_t* data, std::size_t size) {
  CheckingDisk disk(data, size);
  SilentConsole console;
  // Writing and listing take different paths through the entries; with a
  // disk that refuses nothing, they must find the same sounds.
  ExtractionCounts counts[2];
  const ExtractionMode modes[2] = {ExtractionMode::kWrite, ExtractionMode::kList};
  for (int i = 0; i < 2; ++i) {
    ExtractionSetup setup{std::string(kRoot), &disk, &console};
    setup.mode = modes[i];
    setup.show_progress = true;
    counts[i] = ExtractArchive(std::string(kArchivePath), setup).counts;
  }
  // Index 0 is the writing run and index 1 the listing run, in the order of `modes`.
  if (counts[0].sound_files_written != counts[1].sounds_listed) {
    Broken("writing and listing disagree", kArchivePath);
  }
  // Testing reads every entry whole; it finds at least the sounds listed.
  ExtractionSetup test{std::string(kRoot), &disk, &console};
  test.mode = ExtractionMode::kTest;
  // Only fewer is a failure: testing may count sounds that the other two modes do not.
  if (ExtractArchive(std::string(kArchivePath), test).counts.sounds_tested <
      counts[1].sounds_listed) {
    Broken("testing finds fewer sounds than listing", kArchivePath);
  }
  // The regression test adds these up to prove that its seeds reach the writing path.
  return counts[0].sound_files_written;
}

}  // namespace zarvok::fuzz
