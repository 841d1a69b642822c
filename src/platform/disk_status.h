// What one disk operation gave: a plain value that the words can name
// without reaching the disk themselves.
#pragma once

#include <string>
#include <utility>

namespace zarvok {

// The outcome of one disk operation; `error` holds the system's reason.
struct DiskStatus {
  bool ok = true;
  std::string error;
  bool link_in_the_way = false;  // a symbolic link (or reparse point) stands at the name
  bool kept = false;             // ok, but the file already at the name was left as it was
  bool being_read = false;       // the file at the name is an archive or an input of the run

  static DiskStatus Ok() { return {}; }
  static DiskStatus Failed(std::string reason) { return {false, std::move(reason), false}; }
  static DiskStatus Link() { return {false, "is a symbolic link", true}; }
  static DiskStatus Kept() { return {true, {}, false, true}; }
  static DiskStatus BeingRead() { return {false, "it is a file being read", false, false, true}; }
};

}  // namespace zarvok
