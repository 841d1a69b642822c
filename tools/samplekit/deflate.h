// Raw deflate data for the sample archives and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/coding.h"

namespace zarvok::samplekit {

std::vector<std::uint8_t> Deflate(ByteSpan data);

// Raw deflate data of `head` followed by `repeats` copies of `piece`, which
// is compressed once and its bytes repeated: the shape of a deflate bomb,
// about a thousandth of its inflated size when `piece` is all zeros.
std::vector<std::uint8_t> DeflateRepeated(ByteSpan head, ByteSpan piece, std::size_t repeats);

}  // namespace zarvok::samplekit
