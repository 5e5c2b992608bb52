/*
 * Checks how the clocks tell time and how timed waits end: by reaching a deadline, by a signalled
 * condition, or by teardown. TestPlatform installs a manual clock, reached both as
 * `platform::clock()` and `tp.clock()`, whose time moves only when a test moves it. Where the
 * deadline matters, a test first makes sure that the wait on the other thread has begun, and only
 * then advances. Advancing earlier would fix the deadline from the later time, and the wait would
 * not end when expected. One test uses the system clock and real time instead.
 */
#include "platform/dispatch/clock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/dispatch/dispatch_queue.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
namespace platform = corvella::platform;
using namespace std::chrono_literals;
using corvella::testing::TestPlatform;

TEST(ManualClockTest, AdvanceMovesWallAndMonotonicTogetherAndSetWallJumpsWallOnly) {
  TestPlatform tp;
  WallTime wall0 = platform::clock().wallNow();
  MonoTime mono0 = platform::clock().monotonicNow();
  EXPECT_EQ(wall0, ManualClock::defaultStart());

  tp.clock().advance(1500ms);
  EXPECT_EQ(platform::clock().wallNow() - wall0, 1500ms);
  EXPECT_EQ(platform::clock().monotonicNow() - mono0, 1500ms);

  tp.clock().setWall(wall0 - std::chrono::hours(24));  // backwards, e.g. a clock change
  EXPECT_EQ(platform::clock().wallNow(), wall0 - std::chrono::hours(24));
  // The wall clock went back a day, yet the monotonic one still shows the 1500 ms, so deadlines
  // are not disturbed by a clock change.
  EXPECT_EQ(platform::clock().monotonicNow() - mono0, 1500ms);
}

TEST(ManualClockTest, TimedWaitEndsOnlyWhenAdvancePassesItsDeadline) {
  TestPlatform tp;
  std::mutex mutex;
  std::condition_variable cv;
  std::atomic<bool> waiting{false};
  auto result = std::async(std::launch::async, [&] {
    std::unique_lock lock(mutex);
    // The condition is first looked at after the deadline has been fixed.
    return platform::clock().waitFor(lock, cv, 10s, [&] {
      waiting = true;
      return false;
    });
  });
  ASSERT_TRUE(tp.runMainUntil([&] { return waiting.load(); }));
  // One millisecond short of the 10 s deadline; the next advance makes it exactly 10,000 ms, which
  // is enough to end the wait.
  tp.clock().advance(9999ms);
  EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);
  tp.clock().advance(1ms);
  // The wait returns what the condition last said, so false means that the time ran out.
  EXPECT_FALSE(result.get());
}

TEST(ManualClockTest, TimedWaitEndsEarlyWhenTheConditionIsSignalled) {
  TestPlatform tp;
  std::mutex mutex;
  std::condition_variable cv;
  bool flag = false;
  auto result = std::async(std::launch::async, [&] {
    std::unique_lock lock(mutex);
    return platform::clock().waitFor(lock, cv, 10s, [&] { return flag; });
  });
  {
    // The flag changes under the waiter's mutex, so the change cannot fall between its look at the
    // condition and its going to sleep. If the signal comes before the wait, the first look
    // already finds true.
    std::lock_guard lock(mutex);
    flag = true;
  }
  cv.notify_all();
  EXPECT_TRUE(result.get());
}

TEST(ClockTest, SystemClockWaitsInRealTime) {
  SystemClock sys;
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);
  auto before = sys.monotonicNow();
  EXPECT_FALSE(sys.waitFor(lock, cv, 5ms, [] { return false; }));
  // Only a lower bound is checked, because a real wait may wake late.
  EXPECT_GE(sys.monotonicNow() - before, 5ms);
}

TEST(ClockTest, DistantPastIsYearOneAndSecondsTruncateToNanoseconds) {
  using namespace std::chrono;
  // 719,162 days of 86,400 seconds lie between the first day of year 1 and the start of 1970.
  EXPECT_EQ(distantPast().time_since_epoch(), -62135596800s);
  EXPECT_EQ(fromSeconds(0.1), 100'000'000ns);
  EXPECT_EQ(fromSeconds(1e-10), 0ns);
  // This is 2,000,000,001.9 ns; the fraction is cut off, not rounded up to 2.
  EXPECT_EQ(fromSeconds(2.0000000019), 2'000'000'001ns);
  EXPECT_DOUBLE_EQ(toSeconds(1500ms), 1.5);
}

TEST(ManualClockTest, SleepLastsUntilTimeIsMoved) {
  TestPlatform tp;
  std::atomic<bool> woke{false};
  std::thread helper([&] {
    platform::clock().sleepFor(50ms);  // e.g. a poll interval
    woke = true;
  });
  // The sleep must be registered before time moves. Otherwise its 50 ms would count from a later
  // time and the join below would never return.
  ASSERT_TRUE(tp.runMainUntil([&] { return tp.clock().timedWaiterCount() == 1; }));
  tp.advance(49ms);
  EXPECT_FALSE(woke);
  tp.advance(1ms);
  helper.join();
  EXPECT_TRUE(woke);
}

// Waits an hour of the installed clock for a condition that never holds: whether the wait
// said the condition held.
bool waitAnHourForNothing() {
  // Nobody else can reach this mutex and condition, so only the clock can end the wait.
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);
  return platform::clock().waitFor(lock, cv, 1h, [] { return false; });
}

TEST(ManualClockTest, TimedWaitsEndAtTeardownWithoutMovingTime) {
  // A pool task waiting on time the test never moves (a request waiting for a session that
  // never opens) must not keep the platform's shutdown waiting for ever.
  enum Outcome { Waiting, Held, Ended };
  // Declared outside the platforms' scopes because the pool task writes to it during teardown.
  // `Waiting` tells a task that has not returned from one that returned either answer.
  std::atomic<Outcome> outcome{Waiting};
  const auto waitOnPool = [&outcome] {
    DispatchQueue::global().async([&outcome] { outcome = waitAnHourForNothing() ? Held : Ended; });
  };
  {
    TestPlatform tp;
    waitOnPool();
    ASSERT_TRUE(tp.runMainUntil([&] { return tp.clock().timedWaiterCount() == 1; }));
    const MonoTime before = tp.clock().monotonicNow();
    tp.clock().endTimedWaits();
    ASSERT_TRUE(tp.runMainUntil([&] { return outcome.load() != Waiting; }));
    EXPECT_EQ(outcome.load(), Ended);
    EXPECT_EQ(tp.clock().monotonicNow(), before);
    EXPECT_FALSE(waitAnHourForNothing()) << "a wait begun afterwards ends at once";
  }
  outcome = Waiting;
  {
    TestPlatform tp;  // the teardown itself releases a waiter left behind
    waitOnPool();
    ASSERT_TRUE(tp.runMainUntil([&] { return tp.clock().timedWaiterCount() == 1; }));
  }
  // Reading this right after the scope shows that teardown not only released the waiter but also
  // let its task finish.
  EXPECT_EQ(outcome.load(), Ended);
}
