// Small archives that start the fuzzer off in every part of the extractor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvok::samplekit {

struct NamedBytes {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<NamedBytes> FuzzSeeds();

}  // namespace zarvok::samplekit
