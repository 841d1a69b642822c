// --convert: sound entries that another tool took out of an archive, still
// with their private header, written as WAVE files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/disk_interface.h"

namespace zarvok {

struct ConvertCounts {
  std::uint64_t converted = 0;
  std::uint64_t failed = 0;  // unreadable, not a sound entry, too short, not written, damaged
  std::uint64_t kept = 0;    // a file already there stayed, as `existing` asked
};

struct ConvertSetup {
  std::string output_root;
  bool pcm = false;
  bool verbose = false;  // -v: each file written is named on standard output
  // -O: every file goes to the one stream `disk` makes; none needs a name.
  bool to_stdout = false;
  DiskInterface* disk = nullptr;
  Console* console = nullptr;
  // --in-place: each input is replaced by its converted file, under its own
  // name; no input is protected then, and output_root is not used.
  bool in_place = false;
  // A file already at an output name; kUpdate compares it with the input's
  // modification time.
  ExistingFile existing = ExistingFile::kReplace;
  // Reads the entry that the path "-" stands for; none takes "-" as a file.
  std::unique_ptr<FileImage> (*load_standard_input)(ByteSpan signature, Status* status) = nullptr;
};

// One input: its path, and the path below the output root that it is
// written under before the last character becomes 'v' (its file name, or
// its path below a folder given for the files in it; empty for "-").
struct ConvertInput {
  std::string path;
  std::string below;
};

// Writes each input that begins with the sound marker below `output_root`,
// under `below` with the last character replaced by 'v', with the input's
// modification time. Unless in place, every input is protected for the whole
// run, so that none is ever written over; each is loaded only while it is
// converted.
ConvertCounts ConvertFiles(const std::vector<ConvertInput>& inputs, const ConvertSetup& setup);

}  // namespace zarvok
