#include "extract/work_queue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

namespace zarvok {
namespace {

constexpr bool kLarge = true;
constexpr bool kSmall = false;

std::size_t TakeAny(WorkQueue& queue) {
  return queue.Take([](std::size_t) { return true; });
}

TEST(WorkQueueTest, OneWorkerPerDirectoryForSmallEntriesAndAnyNumberForLargeOnes) {
  WorkQueue queue;
  queue.Add(1, 7, kSmall);
  queue.Add(2, 7, kSmall);
  queue.Add(3, 7, kLarge);
  queue.Add(4, 8, kSmall);
  queue.Add(5, 7, kSmall);

  EXPECT_EQ(TakeAny(queue), 1U);  // directory 7 is busy from here on
  EXPECT_EQ(TakeAny(queue), 4U);  // the earliest entry of a free directory
  EXPECT_EQ(TakeAny(queue), 3U);  // both busy: a large entry still goes
  EXPECT_EQ(TakeAny(queue), 0U);  // small ones wait for their directory
  queue.Leave(8);
  EXPECT_EQ(TakeAny(queue), 0U);  // directory 8 has nothing left
  queue.Leave(7);
  EXPECT_EQ(TakeAny(queue), 0U);  // the large entry's worker is still in it
  queue.Leave(7);
  EXPECT_EQ(TakeAny(queue), 2U);
  queue.Leave(7);
  EXPECT_EQ(TakeAny(queue), 5U);
  EXPECT_EQ(TakeAny(queue), 0U);
}

TEST(WorkQueueTest, EntriesThatMayNotStartArePassedOver) {
  WorkQueue queue;
  queue.Add(1, 1, kSmall);
  queue.Add(2, 1, kSmall);
  queue.Add(3, 2, kLarge);
  queue.Add(4, 2, kLarge);
  queue.Add(5, 3, kSmall);
  std::set<std::size_t> blocked = {1, 3};
  const auto may_start = [&](std::size_t index) { return blocked.count(index) == 0; };

  // A free directory whose first entry may not start gives nothing before
  // it, but for its large entries, which come after every free directory's.
  EXPECT_EQ(queue.Take(may_start), 5U);
  EXPECT_EQ(queue.Take(may_start), 4U);
  EXPECT_EQ(queue.Take(may_start), 0U);
  blocked.clear();
  EXPECT_EQ(queue.Take(may_start), 1U);
  EXPECT_EQ(queue.Take(may_start), 3U);
}

TEST(WorkQueueTest, ClearLeavesNothingToTake) {
  WorkQueue queue;
  queue.Add(1, 0, kLarge);
  queue.Add(2, 3, kSmall);
  queue.Clear();
  EXPECT_EQ(TakeAny(queue), 0U);
  queue.Add(3, 3, kSmall);  // a later entry after all: the queue still works
  EXPECT_EQ(TakeAny(queue), 3U);
}

}  // namespace
}  // namespace zarvok
