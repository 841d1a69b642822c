#include "extract/entry_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/disk_interface.h"
#include "zip/zip_codec.h"

namespace zarvok {
namespace {

// Stored bytes read from the image come out whole, in buffer-sized pieces,
// with their CRC-32, whatever the head takes first and the front shows.
TEST(EntryBytesTest, StoredBytesReadFromTheImageArriveWholeWithTheirCrc) {
  std::vector<std::uint8_t> archive(10000);
  std::iota(archive.begin(), archive.end(), std::uint8_t{0});
  const MemoryFileImage image(archive);
  const ByteSpan stored = image.Bytes().subspan(1234, 5000);
  struct Case {
    std::size_t buffer;
    std::size_t head;
  };
  for (const Case& c : {Case{256, 100}, Case{256, 700}, Case{5000, 2096}, Case{8192, 0}, Case{1, 3},
                        Case{999, 5000}}) {
    std::vector<std::uint8_t> buffer(c.buffer);
    EntryBytes bytes(image, stored, buffer);
    EXPECT_EQ(bytes.size(), stored.size());
    // A look at the front takes nothing away.
    ASSERT_FALSE(bytes.Front().empty());
    EXPECT_EQ(bytes.Front()[0], stored[0]);
    const ByteSpan head = bytes.Head(c.head);
    std::vector<std::uint8_t> got(head.begin(), head.end());
    for (ByteSpan piece = bytes.Next(); !piece.empty(); piece = bytes.Next()) {
      EXPECT_LE(piece.size(), c.buffer);
      got.insert(got.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(got, std::vector<std::uint8_t>(stored.begin(), stored.end()))
        << c.buffer << " " << c.head;
    EXPECT_EQ(bytes.crc32(), Crc32(stored)) << c.buffer << " " << c.head;
    EXPECT_FALSE(bytes.damaged());
  }
}

}  // namespace
}  // namespace zarvok
