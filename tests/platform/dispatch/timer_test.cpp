#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/dispatch/delayed_call.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/timer_queue.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using namespace std::chrono_literals;
using corvella::testing::TestPlatform;
namespace platform = corvella::platform;

namespace {
// Milliseconds of the installed clock since `start`.
long msSince(MonoTime start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().monotonicNow() - start)
      .count();
}
}  // namespace

TEST(TimerTest, DelayedBlocksFireInDeadlineOrderThenSubmissionOrder) {
  TestPlatform tp;
  std::vector<std::string> fired;
  auto& main = DispatchQueue::main();
  main.after(300ms, [&] { fired.push_back("300"); });
  main.after(100ms, [&] { fired.push_back("100a"); });
  main.after(200ms, [&] { fired.push_back("200"); });
  main.after(100ms, [&] { fired.push_back("100b"); });
  tp.advance(99ms);
  EXPECT_TRUE(fired.empty());
  tp.advance(1ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"100a", "100b"}));
  tp.advance(1s);
  EXPECT_EQ(fired, (std::vector<std::string>{"100a", "100b", "200", "300"}));
}

TEST(TimerTest, TimersArmedByTimersFireWithinTheSameAdvanceAtTheirOwnDeadline) {
  TestPlatform tp;
  MonoTime start = platform::clock().monotonicNow();
  auto q = DispatchQueue::makeSerial("test.timers");  // a queue with no loop of its own
  std::vector<long> at;
  q->after(100ms, [&] {
    at.push_back(msSince(start));
    q->after(50ms, [&] {
      at.push_back(msSince(start));
      DispatchQueue::main().after(25ms, [&] { at.push_back(msSince(start)); });
    });
  });
  tp.advance(200ms);
  EXPECT_EQ(at, (std::vector<long>{100, 150, 175}));
}

TEST(TimerTest, WallClockJumpsNeitherFireNorStallTimers) {
  TestPlatform tp;
  bool fired = false;
  DispatchQueue::main().after(5s, [&] { fired = true; });
  tp.clock().setWall(platform::clock().wallNow() + std::chrono::hours(24 * 7));
  tp.settle();
  EXPECT_FALSE(fired);
  tp.clock().setWall(platform::clock().wallNow() - std::chrono::hours(24 * 14));
  tp.advance(5s);
  EXPECT_TRUE(fired);
}

TEST(TimerTest, DelayedCallCancelStopsItUntilItsBlockStarts) {
  TestPlatform tp;
  int ran = 0;
  auto beforeDue = DelayedCall::schedule(DispatchQueue::main(), 100ms, [&] { ran += 1; });
  auto firedButQueued = DelayedCall::schedule(DispatchQueue::main(), 100ms, [&] { ran += 10; });
  auto uncancelled = DelayedCall::schedule(DispatchQueue::main(), 100ms, [&] { ran += 100; });
  EXPECT_TRUE(beforeDue.pending());
  beforeDue.cancel();
  EXPECT_FALSE(beforeDue.pending());

  tp.clock().advance(100ms);  // the timers fire; their blocks wait on the main queue
  firedButQueued.cancel();
  tp.drainMain();
  EXPECT_EQ(ran, 100);
  EXPECT_FALSE(uncancelled.pending());
  uncancelled.cancel();    // no effect once run
  DelayedCall{}.cancel();  // an empty handle is harmless
  EXPECT_EQ(ran, 100);
}

TEST(TimerTest, DelayedCallSetCancelsEveryPendingCallAndSupportsReArming) {
  TestPlatform tp;
  DelayedCallSet set;
  int expired = 0;
  auto arm = [&] {
    set.cancelAll();
    set.schedule(DispatchQueue::main(), 5s, [&] { ++expired; });
  };
  arm();
  tp.advance(4s);
  arm();  // re-armed before it fired: the first call never runs
  tp.advance(4s);
  EXPECT_EQ(expired, 0);
  EXPECT_EQ(set.pendingCount(), 1u);
  tp.advance(1s);
  EXPECT_EQ(expired, 1);
  EXPECT_EQ(set.pendingCount(), 0u);

  auto q = DispatchQueue::makeConcurrent("test.recheck");
  std::atomic<int> rechecks{0};
  for (int i = 0; i < 3; ++i) set.schedule(*q, 500ms, [&] { ++rechecks; });
  set.cancelAll();
  tp.advance(1s);
  EXPECT_EQ(rechecks, 0);
}

TEST(TimerTest, RepeatingTimerTicksEveryIntervalAndCoalescesMissedTicks) {
  TestPlatform tp;
  int ticks = 0;
  auto timer = RepeatingTimer::start(DispatchQueue::main(), 50ms, [&] { ++ticks; });
  tp.advance(49ms);
  EXPECT_EQ(ticks, 0);
  tp.advance(951ms);
  EXPECT_EQ(ticks, 20);

  // Main is not pumped while a whole second passes: one tick waits, not twenty.
  tp.clock().advance(1s);
  EXPECT_EQ(MainLoop::instance().pending(), 1u);
  tp.drainMain();
  EXPECT_EQ(ticks, 21);
  // The schedule keeps its phase: the next tick is due 50 ms after the last deadline.
  tp.advance(50ms);
  EXPECT_EQ(ticks, 22);

  tp.clock().advance(50ms);  // a tick is posted ...
  timer->invalidate();       // ... and invalidated before it runs
  EXPECT_FALSE(timer->isValid());
  tp.advance(1s);
  EXPECT_EQ(ticks, 22);
}

TEST(TimerTest, RepeatingTimerCanBeInvalidatedFromItsOwnTick) {
  TestPlatform tp;
  int ticks = 0;
  std::unique_ptr<RepeatingTimer> timer;
  timer = RepeatingTimer::start(DispatchQueue::main(), 10ms, [&] {
    if (++ticks == 3) timer->invalidate();
  });
  tp.advance(1s);
  EXPECT_EQ(ticks, 3);
}

TEST(TimerTest, SystemClockTimersFireOnTheTimerThreadInDeadlineOrder) {
  TestPlatform tp([](PlatformConfig& c) { c.clock = std::make_shared<SystemClock>(); });
  auto main = DispatchQueue::main().shared_from_this();
  // Both deadlines are measured from one captured instant. The order says something only
  // when both timers were scheduled before the earlier deadline passed; a round that a busy
  // machine held up longer than that is run again.
  bool judged = false;
  for (int round = 0; round < 20 && !judged; ++round) {
    MonoTime base = platform::clock().monotonicNow();
    std::vector<int> order;
    MonoTime lastFiredAt{};
    TimerQueue::instance().schedule(base + 30ms, main, [&] {
      order.push_back(2);
      lastFiredAt = platform::clock().monotonicNow();
    });
    TimerQueue::instance().schedule(base + 1ms, main, [&] { order.push_back(1); });
    auto cancelled = DelayedCall::schedule(DispatchQueue::main(), 1ms, [&] { order.push_back(99); });
    cancelled.cancel();  // before the main queue is pumped, so also after the timer fired
    judged = platform::clock().monotonicNow() - base < 30ms;

    ASSERT_TRUE(tp.runMainUntil([&] { return order.size() == 2; }));
    EXPECT_GE(lastFiredAt - base, 30ms) << "never before its deadline";
    if (judged) {
      EXPECT_EQ(order, (std::vector<int>{1, 2}));
    }
  }
  EXPECT_TRUE(judged) << "no round scheduled both timers in time";
}
