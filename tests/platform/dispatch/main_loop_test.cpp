/*
 * Exercises the main queue through its two entrances: DispatchQueue::main() and
 * MainLoop::instance() feed one list of tasks, which the test thread pumps by hand with runOnce,
 * drain, run or runUntil. The loop is a singleton that has to be bound to a thread before it can
 * be pumped, so each test builds a TestPlatform first. The expectations rest on turns: a turn
 * takes the tasks queued when it began, and whatever those post waits for a later turn.
 */
#include "platform/dispatch/main_loop.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
namespace platform = corvella::platform;
using namespace std::chrono_literals;
using corvella::testing::FatalError;
using corvella::testing::TestPlatform;

namespace {
// The zero timeout makes poll report the present state without blocking. The mask is needed as
// well as the count, because poll also returns 1 for an error or hang-up on the descriptor.
bool fdReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}
}  // namespace

TEST(MainLoopTest, PostsRunInOrderOnLaterTurnsEvenFromMain) {
  TestPlatform tp;
  auto& loop = MainLoop::instance();
  std::vector<int> order;
  DispatchQueue::main().async([&] {
    order.push_back(1);
    // Posted from main: must not run inline, and not in this turn either.
    DispatchQueue::main().async([&] { order.push_back(3); });
    order.push_back(2);
  });
  loop.post([&] { order.push_back(10); });
  EXPECT_TRUE(order.empty());

  // The first turn takes the async task and the post, hence 2. The nested task stays pending and
  // makes up the whole second turn, so order grows from 1, 2, 10 to 1, 2, 10, 3.
  EXPECT_EQ(loop.runOnce(), 2u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 10}));
  EXPECT_EQ(loop.pending(), 1u);
  EXPECT_EQ(loop.runOnce(), 1u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 10, 3}));
}

TEST(MainLoopTest, PostsFromManyThreadsKeepEachThreadsOrderAndRunOnMain) {
  TestPlatform tp;
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::vector<int>> seen(kThreads);
  bool allOnMain = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // t and i are copied because the task runs after the loop has moved on. The shared seen
        // and allOnMain need no lock as long as the tasks run one after another on the main
        // thread.
        DispatchQueue::main().async([&, t, i] {
          allOnMain = allOnMain && isMainThread() && DispatchQueue::main().isCurrent();
          seen[t].push_back(i);
        });
      }
    });
  }
  // The main thread is blocked here and pumps nothing, so all 800 tasks are queued before the
  // first one runs.
  for (auto& t : threads) t.join();
  tp.drainMain();
  EXPECT_TRUE(allOnMain);
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kEach));
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
  }
}

TEST(MainLoopTest, WakeupFdIsReadableExactlyWhileWorkIsPending) {
  TestPlatform tp;
  auto& loop = MainLoop::instance();
  // Work posted before anyone asked for the descriptor makes it readable too.
  loop.post([] {});
  EXPECT_TRUE(fdReadable(loop.wakeupFd()));
  loop.runOnce();
  EXPECT_FALSE(fdReadable(loop.wakeupFd()));
  loop.post([] {});
  loop.post([] {});
  EXPECT_TRUE(fdReadable(loop.wakeupFd()));
  // One turn consumes both posts and must clear the descriptor completely: its state tells whether
  // work is pending, not how many posts were made.
  loop.runOnce();
  EXPECT_FALSE(fdReadable(loop.wakeupFd()));
  loop.post([&] { loop.post([] {}); });
  loop.runOnce();
  EXPECT_TRUE(fdReadable(loop.wakeupFd()));  // the task posted during the turn
  loop.drain();
  EXPECT_FALSE(fdReadable(loop.wakeupFd()));
}

// An application's event loop watches the descriptor it was given once, whatever the SDK's
// platform does meanwhile.
TEST(MainLoopTest, ADescriptorKeptAcrossAPlatformShutdownStillSignals) {
  int kept = -1;
  {
    TestPlatform tp;
    // This is the only time the descriptor is fetched. The checks after the second TestPlatform
    // use the same number, so the loop may not close or replace it on shutdown.
    kept = MainLoop::instance().wakeupFd();
  }
  TestPlatform tp;
  auto& loop = MainLoop::instance();
  loop.post([] {});
  EXPECT_TRUE(fdReadable(kept));
  loop.runOnce();
  EXPECT_FALSE(fdReadable(kept));
}

TEST(MainLoopTest, RunPumpsUntilStopFromAnotherThread) {
  TestPlatform tp;
  auto& loop = MainLoop::instance();
  int ran = 0;
  std::thread helper([&] {
    for (int i = 0; i < 3; ++i) loop.post([&] { ++ran; });
    // Posted by the same thread after the three increments, so it runs after them and ran is 3 by
    // the time run returns.
    loop.post([&] { loop.stop(); });
  });
  loop.run();
  helper.join();
  EXPECT_EQ(ran, 3);
}

TEST(MainLoopTest, ThrowingTaskLeavesTheRestOfTheTurnQueuedInOrder) {
  TestPlatform tp;
  auto& loop = MainLoop::instance();
  std::vector<int> order;
  loop.post([&] { order.push_back(1); });
  loop.post([] { throw std::runtime_error("boom"); });
  loop.post([&] { order.push_back(2); });
  // The exception leaves runOnce after 1 was recorded. The task for 2 must keep its place at the
  // front, so that the 3 posted next still lands behind it.
  EXPECT_THROW(loop.runOnce(), std::runtime_error);
  loop.post([&] { order.push_back(3); });
  loop.drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainLoopTest, PumpingOffTheMainThreadIsFatal) {
  TestPlatform tp;
  // The expectation sits inside the thread's body because an exception that escapes a std::thread
  // terminates the process.
  std::thread other([] { EXPECT_THROW(MainLoop::instance().runOnce(), FatalError); });
  other.join();
}

// An application that pumps the queue without installing the platform first learns what
// to call, not only that its thread is wrong.
TEST(MainLoopTest, PumpingBeforeAnyMainThreadIsBoundNamesTheInstallCall) {
  TestPlatform tp;
  auto& loop = MainLoop::instance();
  loop.reset();
  std::string message;
  try {
    // The condition already holds, yet the call must still fail: the check for a bound thread
    // comes before the condition counts.
    loop.runUntil([] { return true; }, 10ms);
  } catch (const FatalError& error) {
    message = error.what();
  }
  // Restores the binding that reset dropped, before tp is torn down.
  loop.bindToCurrentThread();
  EXPECT_NE(message.find("corvella::platform::install() first"), std::string::npos) << message;
}

TEST(MainLoopTest, RunUntilSeesConditionsMetByBackgroundThreads) {
  TestPlatform tp;
  std::atomic<bool> done{false};
  std::thread helper([&] { done = true; });
  // The helper only sets the flag and posts no task, so the wait has to notice a change that
  // nothing on the queue announces.
  EXPECT_TRUE(tp.runMainUntil([&] { return done.load(); }));
  helper.join();
  EXPECT_FALSE(MainLoop::instance().runUntil([] { return false; }, 1ms));
}
