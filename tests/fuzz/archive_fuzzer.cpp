// libFuzzer entry: arbitrary bytes as an archive.
#include <cstddef>
#include <cstdint>

#include "fuzz/archive_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zarvok::fuzz::RunArchiveInput(data, size);
  return 0;
}
