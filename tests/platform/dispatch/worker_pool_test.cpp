#include "platform/dispatch/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/operation.h"
#include "platform/dispatch/semaphore.h"
#include "platform/runtime/install.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using namespace std::chrono_literals;
using corvella::testing::TestPlatform;

// Many blocks blocking their threads (token polls, synchronous fetches, semaphores) must
// not starve the work that would end those waits, however few cores the machine has.
TEST(WorkerPoolTest, BlockedWorkersNeverStarveNewWork) {
  TestPlatform tp;
  constexpr int kBlocked = 12;
  Semaphore release;
  std::atomic<int> blocked{0}, released{0};
  auto block = [&] {
    ++blocked;
    release.wait();
    ++released;
  };
  std::vector<std::shared_ptr<DispatchQueue>> serials;
  for (int i = 0; i < kBlocked; ++i) {
    if (i % 3 == 0) {
      serials.push_back(DispatchQueue::makeSerial("test.blocked-" + std::to_string(i)));
      serials.back()->async(block);
    } else {
      DispatchQueue::global(Qos(i % 4)).async(block);
    }
  }
  ASSERT_TRUE(tp.runMainUntil([&] { return blocked == kBlocked; }));

  // New work of every kind still runs, and it is what ends the waits.
  OperationQueue operations("test.ops", 2);
  std::atomic<int> fresh{0};
  DispatchQueue::global(Qos::Background).async([&] { ++fresh; });
  DispatchQueue::makeSerial("test.fresh-serial")->async([&] { ++fresh; });
  DispatchQueue::makeConcurrent("test.fresh")->async([&] { ++fresh; });
  operations.addOperation([&] { ++fresh; });
  ASSERT_TRUE(tp.runMainUntil([&] { return fresh == 4; }));
  EXPECT_GE(WorkerPool::instance().threadCount(), static_cast<std::size_t>(kBlocked));

  DispatchQueue::global().async([&] {
    for (int i = 0; i < kBlocked; ++i) release.signal();
  });
  // Woken waiters count as blocked until they run again: wait for them to leave.
  ASSERT_TRUE(tp.runMainUntil([&] { return released == kBlocked; }));
}

TEST(WorkerPoolTest, ThreadCapIsHonouredAndReported) {
  TestPlatform tp([](PlatformConfig& c) { c.maxPoolThreads = 2; });
  Semaphore release;
  std::atomic<int> started{0}, finished{0};
  for (int i = 0; i < 3; ++i) {
    DispatchQueue::global().async([&] {
      ++started;
      release.wait();
      ++finished;
    });
  }
  ASSERT_TRUE(tp.runMainUntil([&] { return started == 2; }));
  EXPECT_EQ(WorkerPool::instance().threadCount(), 2u);
  EXPECT_TRUE(tp.logContains("limit of 2 threads"));
  EXPECT_EQ(started, 2);
  release.signal();
  ASSERT_TRUE(tp.runMainUntil([&] { return started == 3; }));
  release.signal();
  release.signal();
  // A worker woken from its wait still counts as blocked until it runs again: the
  // semaphore may go only once every block has left it.
  ASSERT_TRUE(tp.runMainUntil([&] { return finished == 3; }));
}

TEST(WorkerPoolTest, HigherQualityOfServiceRunsFirstAndFifoWithinAClass) {
  TestPlatform tp([](PlatformConfig& c) { c.maxPoolThreads = 1; });
  Semaphore release;
  std::atomic<bool> holding{false};
  DispatchQueue::global().async([&] {
    holding = true;
    release.wait();
  });
  ASSERT_TRUE(tp.runMainUntil([&] { return holding.load(); }));
  std::mutex mutex;
  std::vector<std::string> order;
  auto record = [&](const char* name) {
    return [&, name] {
      std::lock_guard lock(mutex);
      order.push_back(name);
    };
  };
  DispatchQueue::global(Qos::Background).async(record("background"));
  DispatchQueue::global(Qos::Default).async(record("default-1"));
  DispatchQueue::global(Qos::UserInitiated).async(record("user-initiated"));
  DispatchQueue::global(Qos::Utility).async(record("utility"));
  DispatchQueue::global(Qos::Default).async(record("default-2"));
  release.signal();
  ASSERT_TRUE(tp.settle());
  EXPECT_EQ(order,
            (std::vector<std::string>{"user-initiated", "default-1", "default-2", "utility", "background"}));
}

TEST(WorkerPoolTest, IdleThreadsExitAndThePoolStartsAgainOnDemand) {
  TestPlatform tp([](PlatformConfig& c) { c.poolIdleTimeout = 10ms; });
  std::atomic<int> ran{0};
  DispatchQueue::global().async([&] { ++ran; });
  ASSERT_TRUE(tp.runMainUntil([&] { return ran == 1 && WorkerPool::instance().threadCount() == 0; }));
  DispatchQueue::global().async([&] { ++ran; });
  ASSERT_TRUE(tp.runMainUntil([&] { return ran == 2; }));
}

// Threads that went idle are handed later work one by one: none is lost or woken twice,
// so work after a burst starts no thread.
TEST(WorkerPoolTest, WorkAfterABurstRunsOnTheIdleThreads) {
  TestPlatform tp;
  constexpr int kBurst = 3;
  Semaphore release;
  std::atomic<int> holding{0}, released{0};
  for (int i = 0; i < kBurst; ++i) {
    DispatchQueue::global().async([&] {
      ++holding;
      release.wait();
      ++released;
    });
  }
  ASSERT_TRUE(tp.runMainUntil([&] { return holding == kBurst; }));
  const auto threads = WorkerPool::instance().threadCount();
  for (int i = 0; i < kBurst; ++i) release.signal();
  // A woken waiter counts as blocked until it runs again: settled only once all have left.
  ASSERT_TRUE(tp.runMainUntil([&] { return released == kBurst; }));
  ASSERT_TRUE(tp.settle());

  std::atomic<int> ran{0};
  for (int i = 1; i <= 2 * kBurst; ++i) {
    DispatchQueue::global().async([&] { ++ran; });
    ASSERT_TRUE(tp.runMainUntil([&] { return ran == i; }));
  }
  ASSERT_TRUE(tp.settle());
  std::atomic<int> together{0};
  for (int i = 0; i < kBurst; ++i) DispatchQueue::global().async([&] { ++together; });
  ASSERT_TRUE(tp.runMainUntil([&] { return together == kBurst; }));
  EXPECT_EQ(WorkerPool::instance().threadCount(), threads);
}

TEST(WorkerPoolTest, SettlingWaitsForAnnouncedOutstandingWork) {
  TestPlatform tp;
  std::atomic<bool> delivered{false};
  WorkerPool::OutstandingWork inFlight;
  EXPECT_FALSE(WorkerPool::instance().isQuiescent());
  std::thread transfer([&] {
    DispatchQueue::main().async([&] { delivered = true; });
    inFlight.release();  // only after the result is queued
  });
  ASSERT_TRUE(tp.settle());
  EXPECT_TRUE(delivered);
  transfer.join();
  EXPECT_TRUE(WorkerPool::instance().isQuiescent());
}

// A thread that ran a task looks for more before it sleeps. Work queued meanwhile (from
// other threads, as the look starts or ends) is run exactly once, serial queues keep their
// order, and a shutdown ends the looking at once, however long it may last.
TEST(WorkerPoolTest, WorkQueuedWhileThreadsLookForMoreRunsExactlyOnceInOrder) {
  struct Case {
    const char* name;
    std::chrono::microseconds spin;
    SpinPause pause;
  };
  const Case cases[] = {
      {"no looking", 0us, SpinPause::Processor},
      {"brief, processor pause", 1us, SpinPause::Processor},
      {"brief, yield", 1us, SpinPause::Yield},
      {"default", PlatformConfig{}.poolSpin, SpinPause::Processor},
      {"longer than the test, processor pause", 10min, SpinPause::Processor},
      {"longer than the test, yield", 10min, SpinPause::Yield},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform tp([&](PlatformConfig& config) {
      config.maxPoolThreads = 3;  // threads that look for ten minutes share a small machine
      config.poolSpin = c.spin;
      config.poolSpinPause = c.pause;
    });
    constexpr int kThreads = 3, kEach = 150;
    const auto serial = DispatchQueue::makeSerial("test.spin-serial");
    std::vector<std::vector<int>> order(kThreads);
    std::atomic<int> globalRuns{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
      posters.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          serial->async([&, t, i] { order[t].push_back(i); });
          DispatchQueue::global().async([&] { ++globalRuns; });
        }
      });
    }
    for (auto& poster : posters) poster.join();
    std::atomic<bool> last{false};
    serial->async([&] { last = true; });
    ASSERT_TRUE(tp.runMainUntil([&] { return last && globalRuns == kThreads * kEach; }));
    ASSERT_TRUE(tp.settle());
    EXPECT_EQ(globalRuns, kThreads * kEach);
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_EQ(order[t].size(), static_cast<std::size_t>(kEach));
      for (int i = 0; i < kEach; ++i) ASSERT_EQ(order[t][i], i);
    }

    // One task at a time, each queued once the thread that ran the last is looking.
    std::atomic<int> ran{0};
    for (int i = 1; i <= 5; ++i) {
      DispatchQueue::global().async([&] { ++ran; });
      ASSERT_TRUE(tp.runMainUntil([&] { return ran == i; }));
      if (c.spin >= 10min) {
        ASSERT_TRUE(tp.runMainUntil([] { return WorkerPool::instance().spinningThreadCount() > 0; }));
      }
    }
    EXPECT_EQ(ran, 5);
    // The TestPlatform's end shuts the pool down while threads look: it must not wait out
    // their ten minutes.
  }
}
