// CRC-32 (the ZIP polynomial), for archives that the sample tools write.
#pragma once

#include <cstdint>

#include "util/coding.h"

namespace zarvok::samplekit {

std::uint32_t Crc32(ByteSpan data);

}  // namespace zarvok::samplekit
