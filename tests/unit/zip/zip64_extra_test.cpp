/*
 * Feeds hand-built extra fields to Zip64Extra and passes 32-bit header fields through Widen, one
 * after another. The calls share a position in the block: a marked field takes the next 8-byte
 * value, an unmarked one returns unchanged and takes none. Their order therefore decides which
 * value each gets, and a mark with no value left gives nullopt.
 */
#include "zip/zip64_extra.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "util/coding.h"

namespace zarvok {
namespace {

constexpr std::uint32_t kZip64Marker = 0xFFFFFFFFU;

// Grows first and takes the pointer afterwards, since resizing may move the buffer.
void Put16(std::vector<std::uint8_t>* out, std::uint16_t value) {
  out->resize(out->size() + 2);
  EncodeFixed16(out->data() + out->size() - 2, value);
}

void Put64(std::vector<std::uint8_t>* out, std::uint64_t value) {
  out->resize(out->size() + 8);
  EncodeFixed64(out->data() + out->size() - 8, value);
}

// A block of the given id holding the given 8-byte values, then `tail`.
std::vector<std::uint8_t> Block(std::uint16_t id, const std::vector<std::uint64_t>& values,
                                const std::vector<std::uint8_t>& tail = {}) {
  std::vector<std::uint8_t> block;
  Put16(&block, id);
  // The size leaves out the 4-byte block header: one value with a 4-byte tail gives 12.
  Put16(&block, static_cast<std::uint16_t>(values.size() * 8 + tail.size()));
  for (std::uint64_t value : values) Put64(&block, value);
  block.insert(block.end(), tail.begin(), tail.end());
  return block;
}

std::vector<std::uint8_t> Joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Needs at least one byte. The block's size field is left as it was, so it now claims one byte
// more than there is.
std::vector<std::uint8_t> WithoutLastByte(std::vector<std::uint8_t> bytes) {
  bytes.pop_back();
  return bytes;
}

TEST(Zip64ExtraTest, MarkedFieldsTakeTheBlockValuesInOrderAndOthersStay) {
  // Wider than 32 bits, so a result cut to 0x23456789 would fail the comparison.
  const std::uint64_t kBig = 0x123456789ULL;
  struct ExtraCase {
    const char* what;
    std::vector<std::uint8_t> extra;
    std::vector<std::uint32_t> fields;
    std::vector<std::optional<std::uint64_t>> widened;
    // Tells whether a whole block was found, not whether it served every mark: a block with too
    // few values is still present.
    bool present;
  };
  const ExtraCase cases[] = {
      {"no extra field", {}, {7, kZip64Marker}, {7, std::nullopt}, false},
      {"every field marked",
       Block(1, {kBig, 5, 6}),
       {kZip64Marker, kZip64Marker, kZip64Marker},
       {kBig, 5, 6},
       true},
      {"an unmarked field takes no value",
       Block(1, {kBig, 9}),
       {kZip64Marker, 40, kZip64Marker},
       {kBig, 40, 9},
       true},
      {"after another block",
       Joined(Block(0x5455, {1}), Block(1, {kBig})),
       {kZip64Marker, 3},
       {kBig, 3},
       true},
      {"fewer values than marks",
       Block(1, {kBig}, {0, 0, 0, 0}),
       {kZip64Marker, kZip64Marker},
       {kBig, std::nullopt},
       true},
      {"a block running past the extra field",
       WithoutLastByte(Block(1, {kBig})),
       {kZip64Marker},
       {std::nullopt},
       false},
      {"a block header cut short", {0x01, 0x00, 0x08}, {kZip64Marker}, {std::nullopt}, false},
      {"a marked block with nothing marked", Block(1, {0, 0}), {0, 0}, {0, 0}, true},
  };
  for (const ExtraCase& c : cases) {
    Zip64Extra zip64(c.extra);
    EXPECT_EQ(zip64.present(), c.present) << c.what;
    std::vector<std::optional<std::uint64_t>> widened;
    // Must run in field order, because each marked field uses up a value.
    for (std::uint32_t field : c.fields) widened.push_back(zip64.Widen(field));
    EXPECT_EQ(widened, c.widened) << c.what;
  }
}

}  // namespace
}  // namespace zarvok
