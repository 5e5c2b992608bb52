/*
 * Checks how blocked waits end: by a signal, by a group's count returning to zero, or by a
 * deadline on the manual clock of TestPlatform. In the deadline tests the wait blocks on a helper
 * thread, and the test pumps until the clock reports one timed waiter before it advances time.
 * Advancing earlier could let the wait begin at the later time, so its deadline would not be
 * reached.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/semaphore.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using namespace std::chrono_literals;
using corvella::testing::FatalError;
using corvella::testing::TestPlatform;

TEST(SemaphoreTest, TimedWaitOnAHelperThreadEndsWhenTheManualClockPassesTheDeadline) {
  TestPlatform tp;
  Semaphore semaphore;
  auto waited = std::async(std::launch::async, [&] { return semaphore.wait(10s); });
  ASSERT_TRUE(tp.runMainUntil([&] { return tp.clock().timedWaiterCount() == 1; }));
  // Leaves one millisecond of the 10 s, so the waiter must still be blocked. The next advance
  // lands exactly on the deadline, which already counts as passed.
  tp.advance(9999ms);
  EXPECT_EQ(waited.wait_for(0s), std::future_status::timeout);
  tp.advance(1ms);
  EXPECT_FALSE(waited.get());

  // A later signal is kept for the next waiter, which then does not wait at all.
  semaphore.signal();
  EXPECT_TRUE(semaphore.wait(0s));
  EXPECT_FALSE(semaphore.wait(0s));
}

TEST(SemaphoreTest, SignalEndsATimedWaitWithoutMovingTime) {
  TestPlatform tp;
  Semaphore semaphore;
  auto waited = std::async(std::launch::async, [&] { return semaphore.wait(10s); });
  ASSERT_TRUE(tp.runMainUntil([&] { return tp.clock().timedWaiterCount() == 1; }));
  DispatchQueue::global().async([&] { semaphore.signal(); });
  // The clock is not moved in this test, so the wait can end only through the signal.
  EXPECT_TRUE(waited.get());
}

TEST(SemaphoreTest, EachSignalReleasesOneWaiter) {
  TestPlatform tp;
  Semaphore semaphore(2);
  std::atomic<int> passed{0};
  for (int i = 0; i < 3; ++i) {
    DispatchQueue::global().async([&] {
      semaphore.wait();
      ++passed;
    });
  }
  ASSERT_TRUE(tp.settle());  // two got through, the third waits
  EXPECT_EQ(passed, 2);
  semaphore.signal();
  ASSERT_TRUE(tp.runMainUntil([&] { return passed == 3; }));
}

TEST(DispatchGroupTest, NotifyRunsOnceWhenTheCountReturnsToZero) {
  TestPlatform tp;
  DispatchGroup group;
  std::vector<std::string> events;
  group.enter();
  group.enter();
  group.notify(DispatchQueue::main(), [&] { events.push_back("notified"); });
  // Two enters were made, so this brings the count to 1 and the notification must stay back.
  group.leave();
  tp.settle();
  EXPECT_TRUE(events.empty());
  group.leave();
  EXPECT_TRUE(events.empty());  // delivered on a later main turn, not inline
  tp.settle();
  EXPECT_EQ(events, (std::vector<std::string>{"notified"}));

  // A notify on an empty group is delivered at once, asynchronously; earlier ones stay spent.
  group.notify(DispatchQueue::main(), [&] { events.push_back("empty"); });
  EXPECT_EQ(events.size(), 1u);
  group.enter();
  group.leave();
  tp.settle();
  EXPECT_EQ(events, (std::vector<std::string>{"notified", "empty"}));
}

TEST(DispatchGroupTest, WaitCoversWorkSubmittedThroughTheGroup) {
  TestPlatform tp;
  DispatchGroup group;
  auto q = DispatchQueue::makeConcurrent("test.group");
  std::atomic<int> done{0};
  for (int i = 0; i < 8; ++i) group.async(*q, [&] { ++done; });
  group.async(DispatchQueue::global(Qos::Background), [&] { ++done; });
  // The wait spans both queues: eight tasks on one and one on the other give 9, with no settling
  // needed before the count is read.
  EXPECT_TRUE(group.wait());
  EXPECT_EQ(done, 9);
}

TEST(DispatchGroupTest, TimedWaitEndsOnTheManualClockAndUnbalancedLeaveIsFatal) {
  TestPlatform tp;
  DispatchGroup group;
  group.enter();
  auto waited = std::async(std::launch::async, [&] { return group.wait(5s); });
  ASSERT_TRUE(tp.runMainUntil([&] { return tp.clock().timedWaiterCount() == 1; }));
  tp.advance(5s);
  EXPECT_FALSE(waited.get());
  // The timed-out wait left the count at 1, so this leave is balanced and the next wait passes
  // without blocking. One more would take the count below zero.
  group.leave();
  EXPECT_TRUE(group.wait(0s));
  EXPECT_THROW(group.leave(), FatalError);
}
