/*
 * Checks that a deflate stream read piece by piece gives the same bytes, sizes and CRC as one
 * inflated in a single call, and that cut, corrupt or wrongly sized streams end in the right
 * state. Helpers build the inputs, and Drain drives an Inflater from Start until its status leaves
 * kInflating, collecting output and a running CRC. The tests then ask the same Inflater for its
 * status, produced count and wholeness. Each Start begins afresh, so one Inflater serves stream
 * after stream, even when the last was left unfinished or found damaged.
 */
#include "zip/inflater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "samplekit/deflate.h"
#include "support/archive_bytes.h"
#include "util/coding.h"
#include "zip/zip_codec.h"

namespace zarvok {
namespace {

using samplekit::Deflate;
using samplekit::DeflateRepeated;

constexpr std::size_t kMiB = std::size_t{1024} * 1024;
constexpr std::uint8_t kMarker[] = {0x01};

// The seeded generator gives the same bytes on each run, so a failure can be repeated. The cast
// keeps the low 8 bits of each 32-bit number.
std::vector<std::uint8_t> Noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// Text with long repeats, whose matches reach far back into the window.
std::vector<std::uint8_t> Repetitive(std::size_t size) {
  // Lines are 23 to 25 bytes long and start over after 997 of them, which is 24,815 bytes. That is
  // within deflate's 32 KiB window, so a whole earlier round can be matched.
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; bytes.size() < size; ++i) {
    const std::string line = "line " + std::to_string(i % 997) + " of a sound list\n";
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  // The loop stops after a full line, so the last one is cut to give exactly the size asked for.
  bytes.resize(size);
  return bytes;
}

// 1 MiB of zeros repeated: a marker byte, then `mebibytes` MiB of zeros.
std::vector<std::uint8_t> Bomb(std::size_t mebibytes) {
  // The result inflates to `mebibytes` MiB plus the marker byte, so an honest declared size has to
  // add one.
  const std::vector<std::uint8_t> zeros(kMiB, 0);
  return DeflateRepeated(kMarker, zeros, mebibytes);
}

struct Drained {
  std::vector<std::uint8_t> bytes;
  std::uint32_t crc = 0;
  std::size_t largest_read = 0;
};

// Reads the whole stream through a buffer of `chunk` bytes.
Drained Drain(Inflater* inflater, std::size_t chunk) {
  Drained drained;
  std::vector<std::uint8_t> buffer(chunk);
  // Only the status ends the loop. An empty read adds nothing to the bytes or the CRC and does not
  // stop it.
  while (inflater->status() == InflateStatus::kInflating) {
    std::span<std::uint8_t> got = inflater->Read(buffer);
    // The bytes are copied out before the next Read, which writes over the same buffer.
    drained.bytes.insert(drained.bytes.end(), got.begin(), got.end());
    drained.crc = Crc32(drained.crc, got);
    drained.largest_read = std::max(drained.largest_read, got.size());
  }
  return drained;
}

TEST(InflaterTest, ChunkedOutputIsWhatWholeInflateGives) {
  struct DataCase {
    const char* what;
    std::vector<std::uint8_t> data;
  };
  // A stored block holds at most 65,535 bytes, so the noise needs at least five of them. The
  // text's length is a multiple of neither 7 nor 4096: by 4096 it takes 146 full reads and leaves
  // 1,987 bytes for a short last one.
  const DataCase cases[] = {
      {"empty", {}},
      {"one byte", {0x01}},
      {"noise, stored blocks", Noise(300'000, 7)},
      {"repetitive text", Repetitive(600'003)},
  };
  Inflater inflater;  // one for all, as extraction reuses it
  for (const DataCase& c : cases) {
    const std::vector<std::uint8_t> compressed = Deflate(c.data);
    std::vector<std::uint8_t> whole(c.data.size());
    // The single-call result is the reference for all chunk sizes, so the test stops here if it
    // could not be made.
    ASSERT_TRUE(Inflate(compressed, whole)) << c.what;
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, kInflateChunkSize}) {
      inflater.Start(compressed, c.data.size());
      const Drained drained = Drain(&inflater, chunk);
      EXPECT_TRUE(inflater.whole()) << c.what << ", chunk " << chunk;
      EXPECT_EQ(inflater.produced(), c.data.size()) << c.what << ", chunk " << chunk;
      EXPECT_TRUE(drained.bytes == whole) << c.what << ", chunk " << chunk;
      EXPECT_EQ(drained.crc, Crc32(c.data)) << c.what << ", chunk " << chunk;
    }
  }
}

TEST(InflaterTest, BombIsReadThroughOneBufferAndStopsWhereTheCallerStops) {
  const std::vector<std::uint8_t> bomb = Bomb(1024);  // 1 GiB and a byte from about 1 MiB
  ASSERT_LT(bomb.size(), 2 * kMiB);
  // 1,073,741,825 bytes: the marker and 1 GiB of zeros.
  const std::uint64_t inflated = 1024 * kMiB + 1;
  Inflater inflater;

  // The first byte alone, as the sound test needs it.
  inflater.Start(bomb, inflated);
  std::uint8_t first = 0;
  // The one-byte buffer is what limits this read. With over a billion bytes still to come, the
  // status has to stay kInflating.
  EXPECT_EQ(inflater.Read(std::span<std::uint8_t>(&first, 1)).size(), 1U);
  EXPECT_EQ(first, 0x01);
  EXPECT_EQ(inflater.produced(), 1U);
  EXPECT_EQ(inflater.status(), InflateStatus::kInflating);

  // A claim of 4 MiB ends the output there, however far the stream goes.
  inflater.Start(bomb, 4 * kMiB);
  // The marker counts towards the claim, so these 4,194,304 bytes are the marker and 4,194,303
  // zeros. Drain keeps all it reads, so its memory too is bounded by the declared size.
  const Drained claimed = Drain(&inflater, kInflateChunkSize);
  EXPECT_EQ(inflater.status(), InflateStatus::kLongerThanDeclared);
  EXPECT_EQ(inflater.produced(), 4 * kMiB);
  EXPECT_EQ(claimed.bytes.size(), 4 * kMiB);
  EXPECT_LE(claimed.largest_read, kInflateChunkSize);

  // Honestly declared, a smaller one comes out whole through the same buffer.
  const std::vector<std::uint8_t> small_bomb = Bomb(64);
  inflater.Start(small_bomb, 64 * kMiB + 1);
  const Drained whole = Drain(&inflater, kInflateChunkSize);
  EXPECT_TRUE(inflater.whole());
  EXPECT_EQ(whole.bytes.size(), 64 * kMiB + 1);
  EXPECT_EQ(whole.bytes[0], 0x01);
  // With the total size and the first byte checked above, 67,108,864 zeros account for every other
  // byte.
  EXPECT_EQ(std::count(whole.bytes.begin(), whole.bytes.end(), 0), 64 * kMiB);
}

TEST(InflaterTest, DamagedOrCutStreamsAreDamage) {
  const std::vector<std::uint8_t> data = Repetitive(100'000);
  const std::vector<std::uint8_t> compressed = Deflate(data);
  struct DamageCase {
    const char* what;
    std::vector<std::uint8_t> stream;
  };
  // The last three streams are bad from their first block on. In 0x07 the low bit marks the final
  // block and the next two give type 3, which deflate reserves. The stored block gives length 5,
  // whose complement should be 0xFFFA but is 0. The last asks for a copy from one byte back when
  // nothing has been put out yet.
  const DamageCase cases[] = {
      {"no bytes", {}},
      {"cut in half", {compressed.begin(), compressed.begin() + compressed.size() / 2}},
      {"cut by its last byte", {compressed.begin(), compressed.end() - 1}},
      {"a block of the reserved type", {0x07, 0x00, 0x00}},
      {"a stored block whose length check fails", {0x01, 0x05, 0x00, 0x00, 0x00, 'a'}},
      {"a match reaching before the start", {0x03, 0x02, 0x00}},
  };
  Inflater inflater;
  for (const DamageCase& c : cases) {
    inflater.Start(c.stream, data.size());
    Drain(&inflater, 4096);
    EXPECT_EQ(inflater.status(), InflateStatus::kDamaged) << c.what;
    EXPECT_LE(inflater.produced(), data.size()) << c.what;
    EXPECT_FALSE(inflater.whole()) << c.what;
  }
}

TEST(InflaterTest, DeclaredSizeIsCheckedNotBelieved) {
  const std::vector<std::uint8_t> data = Repetitive(50'000);
  const std::vector<std::uint8_t> compressed = Deflate(data);
  const std::vector<std::uint8_t> empty_stream = Deflate({});
  struct SizeCase {
    const char* what;
    const std::vector<std::uint8_t>* stream;
    std::uint64_t declared;
    InflateStatus status;
    std::uint64_t produced;
    bool whole;
  };
  // kEnded says only that the stream reached its own end. To be whole it must also have produced
  // exactly the declared size, so 50,000 bytes against 50,001 declared is kEnded but not whole.
  // One byte too many is a status of its own, and the output then stops at the declared size.
  const SizeCase cases[] = {
      {"as declared", &compressed, data.size(), InflateStatus::kEnded, data.size(), true},
      {"one byte more than declared", &compressed, data.size() - 1,
       InflateStatus::kLongerThanDeclared, data.size() - 1, false},
      {"nothing declared", &compressed, 0, InflateStatus::kLongerThanDeclared, 0, false},
      {"fewer than declared", &compressed, data.size() + 1, InflateStatus::kEnded, data.size(),
       false},
      {"a trillion declared", &compressed, 1ULL << 40, InflateStatus::kEnded, data.size(), false},
      {"an empty stream, nothing declared", &empty_stream, 0, InflateStatus::kEnded, 0, true},
  };
  Inflater inflater;
  for (const SizeCase& c : cases) {
    inflater.Start(*c.stream, c.declared);
    const Drained drained = Drain(&inflater, 4096);
    EXPECT_EQ(inflater.status(), c.status) << c.what;
    EXPECT_EQ(inflater.produced(), c.produced) << c.what;
    EXPECT_EQ(inflater.whole(), c.whole) << c.what;
    // This form of std::equal reads as many bytes from the data as were drained, so the output
    // must not be longer than the data. Here it may be a shorter beginning of it, or empty.
    EXPECT_TRUE(std::equal(drained.bytes.begin(), drained.bytes.end(), data.begin())) << c.what;
  }
}

TEST(Crc32Test, ChunkByChunkIsTheCrcOfTheWhole) {
  const std::string check = "123456789";
  // The well-known check value of CRC-32, which ties the function to the standard and not just to
  // itself.
  EXPECT_EQ(Crc32(testing::Bytes(check)), 0xCBF43926U);
  const std::vector<std::uint8_t> data = Noise(10'000, 3);
  const ByteSpan all(data);
  // Splitting at 0 and at the full size makes one part empty, which must leave the CRC as it was.
  for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{4999}, data.size()}) {
    const std::uint32_t crc = Crc32(Crc32(0, all.first(split)), all.subspan(split));
    EXPECT_EQ(crc, Crc32(all)) << "split at " << split;
  }
}

// A stream cut short ran out of input, good as far as it went; bad data did
// not, and neither did a whole stream.
TEST(InflaterTest, CutStreamsAreToldFromBadOnes) {
  const std::vector<std::uint8_t> data = Repetitive(100'000);
  const std::vector<std::uint8_t> compressed = Deflate(data);
  struct CutCase {
    const char* what;
    std::vector<std::uint8_t> stream;
    bool ran_out;
  };
  // These cuts and bad blocks all end as kDamaged in the damage test above; input_ran_out is what
  // tells the two kinds apart. A stream of no bytes counts as cut.
  const CutCase cases[] = {
      {"whole", compressed, false},
      {"no bytes", {}, true},
      {"cut in half", {compressed.begin(), compressed.begin() + compressed.size() / 2}, true},
      {"cut by its last byte", {compressed.begin(), compressed.end() - 1}, true},
      {"a block of the reserved type", {0x07, 0x00, 0x00}, false},
      {"a match reaching before the start", {0x03, 0x02, 0x00}, false},
  };
  Inflater inflater;
  for (const CutCase& c : cases) {
    inflater.Start(c.stream, data.size());
    const Drained drained = Drain(&inflater, 4096);
    EXPECT_EQ(inflater.input_ran_out(), c.ran_out) << c.what;
    // What a cut stream gave is the data's beginning.
    EXPECT_TRUE(std::equal(drained.bytes.begin(), drained.bytes.end(), data.begin())) << c.what;
  }
}

}  // namespace
}  // namespace zarvok
