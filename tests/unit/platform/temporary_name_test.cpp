// The leftover rule, which both systems share: which temporary names tell of
// a maker that no live process can be.
#include "platform/temporary_name.h"

#include <gtest/gtest.h>

namespace zarvok {
namespace {

// Processes 20 (started at 5) and 30 (any start) live; every other is gone.
bool GoneUnless20Or30(const TemporaryMaker& maker) {
  // The start is ignored for 30, so its row with start 1 still counts as live, while 20 with start
  // 6 is gone: the id alone does not identify a process.
  return !((maker.pid == 20 && maker.start == 5) || maker.pid == 30);
}

TEST(TemporaryNameTest, AMakerIsGoneOnlyInThisPlaceAndWithNoLiveProcess) {
  const TemporaryMaker own{.pid = 10, .start = 100, .place = 7};
  const struct {
    const char* what;
    TemporaryMaker maker;
    // Zero is an unknown place, so two zeros are no match: {40, 1, 0} against {10, 100, 0} is not
    // gone.
    TemporaryMaker own;
    bool gone;
  } cases[] = {
      {"a process that is gone", {40, 1, 7}, own, true},
      {"the same id and start in another place", {40, 1, 8}, own, false},
      {"a place of its own that is unknown", {40, 1, 0}, own, false},
      {"this process's place unknown", {40, 1, 0}, {10, 100, 0}, false},
      {"this process", {10, 100, 7}, own, false},
      {"this process's id, an earlier start", {10, 99, 7}, own, true},
      {"a live process", {20, 5, 7}, own, false},
      {"a live process's id, another start", {20, 6, 7}, own, true},
      {"a process that may not be looked at", {30, 1, 7}, own, false},
  };
  for (const auto& c : cases) {
    // The callback calls process 10 gone too, so the row for this process holds only if
    // MakerIsGone compares the maker with own itself.
    EXPECT_EQ(MakerIsGone(c.maker, c.own, GoneUnless20Or30), c.gone) << c.what;
  }
}

TEST(TemporaryNameTest, OnlyNamesSpelledAsTheToolSpellsThemHaveAMaker) {
  const TemporaryMaker maker{.pid = 4321, .start = 987, .place = 0xabc};
  // The last number is written in hexadecimal, 26 as 1a, and the place is padded to 16 digits; pid
  // and start stay decimal.
  const std::string name = TemporaryNameOf(maker, 26);
  EXPECT_EQ(name, ".zarvok-4321-987-0000000000000abc-1a.part");
  EXPECT_EQ(MakerOfTemporaryName(name), maker);
  // Respellings must fail too: a leading zero, capital digits, process 0, text after the ending,
  // missing fields.
  for (const char* other :
       {".zarvok-4321-987-0000000000000abc-01a.part", ".zarvok-4321-987-0000000000000ABC-1a.part",
        ".zarvok-0-987-0000000000000abc-1a.part", ".zarvok-4321-987-0000000000000abc-1a.part.x",
        ".zarvok-4321-987.part"}) {
    EXPECT_EQ(MakerOfTemporaryName(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace zarvok
