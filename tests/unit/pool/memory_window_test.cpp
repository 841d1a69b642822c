#include "pool/memory_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/disk_interface.h"

namespace zarvok {
namespace {

// An image that remembers how far its pages were handed back.
class ReleaseRecordingImage : public MemoryFileImage {
 public:
  explicit ReleaseRecordingImage(std::size_t size)
      : MemoryFileImage(std::vector<std::uint8_t>(size)) {}
  void Release(std::size_t end) override { released_ = std::max(released_, end); }
  std::size_t released() const { return released_; }

 private:
  std::size_t released_ = 0;
};

// Entries of one kind, one header of `spacing` bytes after another, each
// entered, left and handed back in archive order as the pool does.
std::size_t ReleasedAfterEntries(std::size_t count, std::size_t spacing, std::size_t data_size,
                                 bool located) {
  ReleaseRecordingImage image(count * spacing);
  MemoryWindow window(image, 1, false);
  for (std::size_t i = 0; i < count; ++i) {
    ArchiveEntry entry;
    entry.local_offset = i * spacing;
    if (located) entry.stored = image.Bytes().subspan(i * spacing + spacing - data_size, data_size);
    const WindowShare share = window.Enter(entry, true, 0);
    window.Leave(share);
    window.HandBackThrough(entry);
  }
  return image.released();
}

// Every entry's reading brought in its local header; once it is written out,
// the pages before it go back, whether it has data or none.
TEST(MemoryWindowTest, PagesGoBackBehindEntriesWithAndWithoutData) {
  constexpr std::size_t kCount = 100'000;
  constexpr std::size_t kSpacing = 64;
  struct Case {
    const char* what;
    std::size_t data_size;
    bool located;
    std::size_t released_at_least;
  };
  const Case cases[] = {
      {"34 bytes of data", 34, true, kCount * kSpacing},
      {"zero bytes", 0, true, (kCount - 1) * kSpacing},
      {"data not located", 0, false, (kCount - 1) * kSpacing},
  };
  for (const Case& c : cases) {
    EXPECT_GE(ReleasedAfterEntries(kCount, kSpacing, c.data_size, c.located), c.released_at_least)
        << c.what;
  }
}

// A damaged entry's local header offset may point anywhere: nothing past the
// archive is handed back on its word.
TEST(MemoryWindowTest, AnOffsetPastTheArchiveHandsNothingBack) {
  ReleaseRecordingImage image(4096);
  MemoryWindow window(image, 1, false);
  ArchiveEntry entry;
  entry.local_offset = std::uint64_t{1} << 40;
  window.Leave(window.Enter(entry, true, 0));
  window.HandBackThrough(entry);
  EXPECT_EQ(image.released(), 0U);
}

}  // namespace
}  // namespace zarvok
