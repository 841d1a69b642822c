#include "fuzz/archive_harness.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "extract/entry_name.h"
#include "extract/extract_archive.h"
#include "util/coding.h"
#include "wave/wave_header.h"

namespace zarvok::fuzz {
namespace {

constexpr std::string_view kRoot = "/out";
constexpr std::string_view kArchivePath = "input.iwd";
constexpr std::size_t kDataSizeOffset = kWaveHeaderSize - 4;

[[noreturn]] void Broken(const char* promise, std::string_view path) {
  std::fprintf(stderr, "broken promise: %s: %.*s\n", promise, static_cast<int>(path.size()),
               path.data());
  std::abort();
}

// The part of `path` below the root; aborts when it is not below it.
std::string_view BelowRoot(std::string_view path) {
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

class CheckingDisk : public DiskInterface {
 public:
  CheckingDisk(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::unique_ptr<FileImage> LoadFile(const std::string& path, DiskStatus* status) override {
    if (path != kArchivePath) Broken("opened another file", path);
    *status = DiskStatus::Ok();
    // Exactly the input's length, so that any read past it is caught.
    return std::make_unique<MemoryFileImage>(std::vector<std::uint8_t>(data_, data_ + size_));
  }

  DiskStatus MakeDirectory(const std::string& path) override {
    BelowRoot(path);
    return DiskStatus::Ok();
  }

  bool IsDirectory(const std::string& path) override {
    BelowRoot(path);
    return true;
  }

  DiskStatus WriteFile(const std::string& path, std::span<const ByteSpan> pieces,
                       std::optional<std::int64_t> modification_time) override {
    static_cast<void>(modification_time);
    BelowRoot(path);
    if (pieces.size() != 2) Broken("not header and audio", path);
    const ByteSpan header = pieces[0];
    const ByteSpan audio = pieces[1];
    if (!header.empty()) {
      if (header.size() != kWaveHeaderSize ||
          std::string_view(reinterpret_cast<const char*>(header.data()), 4) != "RIFF") {
        Broken("header is not a 2096-byte RIFF header", path);
      }
      if (DecodeFixed32(header.data() + kDataSizeOffset) != audio.size()) {
        Broken("file is not 2096 + audio bytes long", path);
      }
    }
    return DiskStatus::Ok();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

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
  if (counts[0].sound_files_written != counts[1].sounds_listed) {
    Broken("writing and listing disagree", kArchivePath);
  }
  return counts[0].sound_files_written;
}

}  // namespace zarvok::fuzz
