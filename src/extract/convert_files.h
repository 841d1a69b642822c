// --convert: sound entries that another tool took out of an archive, still
// with their private header, written as WAVE files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/disk_interface.h"

namespace zarvok {

struct ConvertCounts {
  std::uint64_t converted = 0;
  std::uint64_t failed = 0;  // unreadable, not a sound entry, too short, not written
  std::uint64_t kept = 0;    // a file already there stayed, as `existing` asked
};

// Writes each path that begins with the sound marker below `output_root`,
// under its own file name with the last character replaced by 'v'. Every
// input is protected for the whole run, so that none is ever written over;
// each is loaded only while it is converted. A file already at an output
// name is treated as `existing` says; the inputs carry no time, so kUpdate
// replaces none.
ConvertCounts ConvertFiles(const std::vector<std::string>& paths, const std::string& output_root,
                           bool pcm, DiskInterface& disk, Console& console,
                           ExistingFile existing = ExistingFile::kReplace);

}  // namespace zarvok
