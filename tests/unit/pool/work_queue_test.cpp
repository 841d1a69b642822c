#include "pool/work_queue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

namespace zarvok {
namespace {

constexpr bool kLargeEntry = true;
constexpr bool kSmall = false;

// One entry, taken as the first of a run that nothing may follow; 0 when none.
template <typename MayStart>
std::size_t TakeOne(WorkQueue& queue, MayStart may_start) {
  std::vector<std::size_t> run;
  queue.TakeRun(
      may_start, [](std::size_t) { return false; }, &run);
  return run.empty() ? 0 : run.front();
}

std::size_t TakeAny(WorkQueue& queue) {
  return TakeOne(queue, [](std::size_t) { return true; });
}

TEST(WorkQueueTest, FreeDirectoriesFirstThenLargeEntriesThenTheBusyOnes) {
  WorkQueue queue;
  queue.Add(1, 7, kSmall);
  queue.Add(2, 7, kSmall);
  queue.Add(3, 7, kLargeEntry);
  queue.Add(4, 8, kSmall);
  queue.Add(5, 7, kSmall);

  EXPECT_EQ(TakeAny(queue), 1U);  // directory 7 is busy from here on
  EXPECT_EQ(TakeAny(queue), 4U);  // the earliest entry of a free directory
  EXPECT_EQ(TakeAny(queue), 3U);  // both busy: a large entry still goes
  EXPECT_EQ(TakeAny(queue), 2U);  // then, rather than wait, the busy one's next
  queue.Leave(8);
  EXPECT_FALSE(queue.Leave(7));  // two workers are still in it
  EXPECT_EQ(TakeAny(queue), 5U);
  EXPECT_EQ(TakeAny(queue), 0U);
}

TEST(WorkQueueTest, EntriesThatMayNotStartArePassedOver) {
  WorkQueue queue;
  queue.Add(1, 1, kSmall);
  queue.Add(2, 1, kSmall);
  queue.Add(3, 2, kLargeEntry);
  queue.Add(4, 2, kLargeEntry);
  queue.Add(5, 3, kSmall);
  std::set<std::size_t> blocked = {1, 3};
  const auto may_start = [&](std::size_t index) { return blocked.count(index) == 0; };

  // A free directory whose first entry may not start gives nothing before
  // it, but for its large entries, which come after every free directory's.
  EXPECT_EQ(TakeOne(queue, may_start), 5U);
  EXPECT_EQ(TakeOne(queue, may_start), 4U);
  EXPECT_EQ(TakeOne(queue, may_start), 0U);
  blocked.clear();
  EXPECT_EQ(TakeOne(queue, may_start), 1U);
  EXPECT_EQ(TakeOne(queue, may_start), 3U);
}

// A run is the first entry of a free directory and the small ones after it
// in that directory, while the caller lets each follow; a large entry goes
// alone. The directory counts one worker for the whole run.
TEST(WorkQueueTest, ARunTakesTheSmallEntriesOfOneDirectoryThatFollow) {
  WorkQueue queue;
  queue.Add(1, 7, kSmall);
  queue.Add(2, 7, kSmall);
  queue.Add(3, 7, kSmall);
  queue.Add(4, 7, kLargeEntry);
  queue.Add(5, 7, kSmall);
  queue.Add(6, 8, kLargeEntry);
  queue.Add(7, 8, kSmall);
  std::size_t followers = 2;
  const auto may_start = [](std::size_t) { return true; };
  const auto may_follow = [&](std::size_t) { return followers-- != 0; };
  const auto take_run = [&] {
    std::vector<std::size_t> run;
    queue.TakeRun(may_start, may_follow, &run);
    return run;
  };

  EXPECT_EQ(take_run(), (std::vector<std::size_t>{1, 2, 3}));  // as many as may follow
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{6}));        // large: alone
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{4}));        // both busy: a large one
  // No large one left: rather than wait, a worker joins the busy directory
  // with the fewer workers (8 has one, 7 two), then the other.
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{7}));
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{5}));
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{}));
  EXPECT_FALSE(queue.Leave(8));  // 6 is done; 7's worker is still in 8
  EXPECT_FALSE(queue.Leave(8));  // 8 is free, with nothing waiting
}

TEST(WorkQueueTest, AFreeDirectoryComesBeforeJoiningABusyOne) {
  WorkQueue queue;
  const auto may_start = [](std::size_t) { return true; };
  const auto may_follow = [](std::size_t) { return false; };
  const auto take_run = [&] {
    std::vector<std::size_t> run;
    queue.TakeRun(may_start, may_follow, &run);
    return run;
  };
  queue.Add(1, 7, kSmall);
  queue.Add(2, 7, kSmall);
  queue.Add(3, 7, kSmall);
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{1}));
  queue.Add(4, 8, kSmall);
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{4}));  // 8 is free: taken before 7's next
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{2}));  // then 7, busy, in archive order
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{3}));
  EXPECT_EQ(take_run(), (std::vector<std::size_t>{}));
}

TEST(WorkQueueTest, ClearLeavesNothingToTake) {
  WorkQueue queue;
  queue.Add(1, 0, kLargeEntry);
  queue.Add(2, 3, kSmall);
  queue.Clear();
  EXPECT_EQ(TakeAny(queue), 0U);
  queue.Add(3, 3, kSmall);  // a later entry after all: the queue still works
  EXPECT_EQ(TakeAny(queue), 3U);
}

}  // namespace
}  // namespace zarvok
