// Making a chain of directories one level at a time, as `mkdir -p` does.
#pragma once

#include <string>
#include <string_view>

#include "platform/disk_interface.h"

namespace zarvok {

// Makes each level of `relative` (pieces between separators) below `base`, which
// must exist; stops at the first level that cannot be made and gives its
// status, and its path in `failed_level` when given.
Status MakeDirectoryChain(DiskInterface& disk, std::string_view base, std::string_view relative,
                          std::string* failed_level = nullptr);

// Makes the directory `path` with every missing parent; fails unless a
// directory stands there afterwards.
Status MakeOutputDirectory(std::string_view path, DiskInterface& disk);

}  // namespace zarvok
