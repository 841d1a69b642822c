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
  // A file already at an output name: the inputs carry no time, so kUpdate
  // replaces none.
  ExistingFile existing = ExistingFile::kReplace;
  // Reads the entry that the path "-" stands for; none takes "-" as a file.
  std::unique_ptr<FileImage> (*load_standard_input)(ByteSpan signature,
                                                    DiskStatus* status) = nullptr;
};

// Writes each path that begins with the sound marker below `output_root`,
// under its own file name with the last character replaced by 'v'. Every
// input is protected for the whole run, so that none is ever written over;
// each is loaded only while it is converted.
ConvertCounts ConvertFiles(const std::vector<std::string>& paths, const ConvertSetup& setup);

}  // namespace zarvok
