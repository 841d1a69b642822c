#include "web/crc32_combine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "zip/zip_codec.h"

namespace zarvok {
namespace {

// The page's combination against the tool's CRC-32 of the whole, at the
// splits that matter: either piece empty, a sound entry's header, a second
// piece with every bit of its length set, and an odd one.
TEST(Crc32CombineTest, TwoPiecesGiveTheCrcOfTheWhole) {
  std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 1);
  std::mt19937 random(7);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  const ByteSpan whole(bytes.data(), bytes.size());
  for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{2096},
                                  bytes.size() - 65535, bytes.size() - 1, bytes.size()}) {
    const std::uint32_t combined =
        Crc32Combine(Crc32(whole.first(split)), Crc32(whole.subspan(split)), bytes.size() - split);
    EXPECT_EQ(combined, Crc32(whole)) << "split at " << split;
  }
}

}  // namespace
}  // namespace zarvok
