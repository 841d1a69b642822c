// Making the directory that -o names, with every missing parent.
#pragma once

#include <string>

#include "platform/disk_interface.h"

namespace zarvok {

DiskStatus MakeOutputDirectory(const std::string& path, DiskInterface& disk);

}  // namespace zarvok
