/*
 * Checks the order in which queues run their blocks, what barriers hold back, which thread a sync
 * block runs on, and what happens to misuse and to a pool shutdown. Async blocks on serial,
 * concurrent and global queues run on pool threads, while the main queue's blocks run when the
 * test drives the main loop through `runMainUntil` or `settle`. Semaphores hold blocks at a known
 * point so that an order can be observed instead of guessed from timing. TestPlatform turns a
 * fatal error into a thrown FatalError and keeps its message, so misuse can be checked without
 * ending the process.
 */
#include "platform/dispatch/dispatch_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/semaphore.h"
#include "platform/dispatch/worker_pool.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using namespace std::chrono_literals;
using corvella::testing::FatalError;
using corvella::testing::TestPlatform;

TEST(DispatchQueueTest, SerialQueueRunsOneBlockAtATimeInSubmissionOrder) {
  TestPlatform tp;
  auto q = DispatchQueue::makeSerial("test.serial");
  std::vector<int> order;  // unguarded on purpose: two blocks at once would be a data race
  for (int i = 0; i < 200; ++i) q->async([&order, i] { order.push_back(i); });
  ASSERT_TRUE(tp.settle());
  ASSERT_EQ(order.size(), 200u);
  // With 200 entries and each number submitted once, a sorted list means exactly the order of
  // submission.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(DispatchQueueTest, ConcurrentQueueRunsPlainBlocksSideBySide) {
  TestPlatform tp;
  auto q = DispatchQueue::makeConcurrent("test.concurrent");
  // Each block waits for the other: this ends only if both run at the same time.
  Semaphore a, b;
  // Each block signals its own semaphore before it waits for the other's; the opposite order would
  // leave both waiting even when they run side by side.
  std::atomic<int> done{0};
  q->async([&] {
    a.signal();
    b.wait();
    ++done;
  });
  q->async([&] {
    b.signal();
    a.wait();
    ++done;
  });
  ASSERT_TRUE(tp.runMainUntil([&] { return done == 2; }));
}

TEST(DispatchQueueTest, BarrierWaitsForEarlierBlocksRunsAloneAndHoldsBackLaterOnes) {
  TestPlatform tp;
  auto q = DispatchQueue::makeConcurrent("test.barrier");
  Semaphore gate;
  std::atomic<int> active{0}, started{0}, finished{0};
  // `laterSawBarrier` starts true and is only ever cleared, so a single later block that ran too
  // early is enough to fail the test.
  std::atomic<bool> barrierRan{false}, barrierAlone{false}, laterSawBarrier{true};
  for (int i = 0; i < 3; ++i) {
    q->async([&] {
      ++active;
      ++started;
      gate.wait();
      --active;
      ++finished;
    });
  }
  q->asyncBarrier([&] {
    // The early blocks lower `active` and raise `finished` before they end, so the barrier must
    // find 0 and 3. A block still running would leave `active` above 0, and a later one let
    // through would raise `finished` to 4.
    barrierAlone = active == 0 && finished == 3;
    barrierRan = true;
  });
  for (int i = 0; i < 3; ++i) {
    q->async([&] {
      if (!barrierRan) laterSawBarrier = false;
      ++finished;
    });
  }
  ASSERT_TRUE(tp.runMainUntil([&] { return started == 3; }));
  ASSERT_TRUE(tp.settle());  // the early blocks are blocked; nothing else may have run
  EXPECT_FALSE(barrierRan);
  EXPECT_EQ(finished, 0);
  // One signal for each of the three parked blocks; with fewer, the barrier could never start.
  for (int i = 0; i < 3; ++i) gate.signal();
  ASSERT_TRUE(tp.runMainUntil([&] { return finished == 6; }));
  EXPECT_TRUE(barrierAlone);
  EXPECT_TRUE(laterSawBarrier);
}

TEST(DispatchQueueTest, ConsecutiveBarriersAndPlainBlocksKeepSubmissionOrder) {
  TestPlatform tp;
  auto q = DispatchQueue::makeConcurrent("test.barrier-order");
  std::mutex mutex;
  std::vector<std::string> log;
  // Needed because a concurrent queue gives no promise of its own that two blocks do not record at
  // once.
  auto record = [&](std::string s) {
    std::lock_guard lock(mutex);
    log.push_back(std::move(s));
  };
  q->async([&] { record("r1"); });
  q->asyncBarrier([&] { record("w1"); });
  q->asyncBarrier([&] { record("w2"); });
  q->async([&] { record("r2"); });
  // The sync barrier returns only after everything before it has run, so the log is complete and
  // can be read without the lock. Barriers stand between r1 and r2, which leaves just one possible
  // order.
  q->syncBarrier([&] { record("w3"); });
  EXPECT_EQ(log, (std::vector<std::string>{"r1", "w1", "w2", "r2", "w3"}));
}

TEST(DispatchQueueTest, AsyncSubmissionFromInsideABarrierNeverBlocks) {
  TestPlatform tp;
  auto q = DispatchQueue::makeConcurrent("test.barrier-submit");
  std::atomic<int> ran{0};
  std::atomic<bool> barrierEnded{false};
  q->asyncBarrier([&] {
    // Work that only submits to this queue may be waited for inside the barrier.
    Semaphore submitted;
    // These five are submitted from another thread while the barrier waits for that thread. If
    // submitting had to wait for the barrier to end, both would wait for ever.
    DispatchQueue::global().async([&] {
      for (int i = 0; i < 5; ++i) q->async([&] { ++ran; });
      submitted.signal();
    });
    submitted.wait();
    for (int i = 0; i < 5; ++i) q->asyncBarrier([&] { ++ran; });
    // All ten blocks, five plain and five barriers, are queued by now, but none may start while
    // this barrier runs.
    EXPECT_EQ(ran, 0);
    barrierEnded = true;
  });
  ASSERT_TRUE(tp.runMainUntil([&] { return ran == 10; }));
  EXPECT_TRUE(barrierEnded);
}

TEST(DispatchQueueTest, SyncRunsOnTheCallingThreadAfterEarlierBlocks) {
  TestPlatform tp;
  for (auto q :
       {DispatchQueue::makeSerial("test.sync-serial"), DispatchQueue::makeConcurrent("test.sync-conc")}) {
    SCOPED_TRACE(q->label());
    std::atomic<int> earlier{0};
    // Barrier blocks keep the ten in order on the concurrent queue too, so one test body serves
    // both kinds of queue.
    for (int i = 0; i < 10; ++i) q->asyncBarrier([&] { ++earlier; });
    std::thread::id ranOn;
    q->syncBarrier([&] {
      ranOn = std::this_thread::get_id();
      EXPECT_TRUE(q->isCurrent());
    });
    // No waiting is needed here: the sync barrier above could not run before the ten blocks had
    // ended.
    EXPECT_EQ(earlier, 10);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // The block's result is handed back to the caller: ten earlier blocks, times two.
    EXPECT_EQ(q->syncValue([&] { return earlier.load() * 2; }), 20);
    EXPECT_FALSE(q->isCurrent());
  }
}

TEST(DispatchQueueTest, MainQueueSyncFromABackgroundThreadRunsOnMain) {
  TestPlatform tp;
  std::atomic<bool> done{false};
  // A plain bool is enough: it is written before `done` is stored and read only after `done` was
  // seen true.
  bool onMain = false;
  DispatchQueue::global().async([&] {
    // This pool thread blocks until the main loop runs the block, so the test thread has to keep
    // the loop running and must not simply wait.
    DispatchQueue::main().sync([&] { onMain = isMainThread(); });
    done = true;
  });
  ASSERT_TRUE(tp.runMainUntil([&] { return done.load(); }));
  EXPECT_TRUE(onMain);
}

TEST(DispatchQueueTest, SyncOntoTheCurrentQueueIsFatalInsteadOfHanging) {
  struct Case {
    const char* name;
    std::function<void(DispatchQueue& serial, DispatchQueue& concurrent)> reenter;
  };
  // Each case waits for a queue that the same thread already occupies. In "through another queue"
  // the innermost queue is the concurrent one, yet the serial queue is still held further out, so
  // looking at the innermost queue alone would miss it.
  const Case cases[] = {
      {"serial: sync inside sync", [](auto& s, auto&) { s.sync([&] { s.sync([] {}); }); }},
      {"serial: barrier inside sync", [](auto& s, auto&) { s.sync([&] { s.syncBarrier([] {}); }); }},
      {"concurrent: sync inside sync", [](auto&, auto& c) { c.sync([&] { c.sync([] {}); }); }},
      {"concurrent: barrier inside sync", [](auto&, auto& c) { c.sync([&] { c.syncBarrier([] {}); }); }},
      {"concurrent: sync inside barrier", [](auto&, auto& c) { c.syncBarrier([&] { c.sync([] {}); }); }},
      {"through another queue", [](auto& s, auto& c) { s.sync([&] { c.sync([&] { s.sync([] {}); }); }); }},
      {"main queue from main", [](auto&, auto&) { DispatchQueue::main().sync([] {}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A platform for each case starts the list of fatal messages empty, so the count of one below
    // belongs to this case alone.
    TestPlatform tp;
    auto serial = DispatchQueue::makeSerial("test.reentry-serial");
    auto concurrent = DispatchQueue::makeConcurrent("test.reentry-concurrent");
    EXPECT_THROW(c.reenter(*serial, *concurrent), FatalError);
    ASSERT_EQ(tp.fatalMessages().size(), 1u);
    EXPECT_NE(tp.fatalMessages()[0].find("sync on the current queue"), std::string::npos);
    // The queues are usable afterwards.
    EXPECT_EQ(serial->syncValue([] { return 1; }) + concurrent->syncBarrierValue([] { return 1; }), 2);
  }
}

TEST(DispatchQueueTest, SyncOntoItsOwnQueueFromAnAsyncBlockIsFatal) {
  TestPlatform tp;
  auto q = DispatchQueue::makeSerial("test.reentry-async");
  std::atomic<bool> threw{false};
  q->async([&] {
    // The error is thrown on a pool thread, where EXPECT_THROW around the submission would not see
    // it, so the block catches it itself.
    try {
      q->sync([] {});
    } catch (const FatalError&) {
      threw = true;
    }
  });
  ASSERT_TRUE(tp.settle());
  EXPECT_TRUE(threw);
}

// The error comes at submission, on the calling thread, which is why even the async forms can be
// checked with EXPECT_THROW.
TEST(DispatchQueueTest, BarriersOnMainOrGlobalQueuesAreFatal) {
  TestPlatform tp;
  EXPECT_THROW(DispatchQueue::main().asyncBarrier([] {}), FatalError);
  EXPECT_THROW(DispatchQueue::global(Qos::Utility).asyncBarrier([] {}), FatalError);
  EXPECT_THROW(DispatchQueue::global().syncBarrier([] {}), FatalError);
}

TEST(DispatchQueueTest, IsCurrentIsTrueOnlyInsideTheQueuesBlocks) {
  TestPlatform tp;
  auto a = DispatchQueue::makeSerial("test.a");
  auto b = DispatchQueue::makeSerial("test.b");
  std::atomic<int> checks{0};
  a->async([&] {
    if (a->isCurrent() && !b->isCurrent() && !DispatchQueue::main().isCurrent()) ++checks;
    // A sync block runs on the thread that asked for it, inside a's block, so both queues are
    // current at the same time.
    b->sync([&] {
      if (a->isCurrent() && b->isCurrent()) ++checks;
    });
  });
  DispatchQueue::global(Qos::Background).async([&] {
    // Global queues of different quality of service are separate queues: being on the background
    // one does not count as being on the default one.
    if (DispatchQueue::global(Qos::Background).isCurrent() && !DispatchQueue::global().isCurrent()) ++checks;
  });
  ASSERT_TRUE(tp.settle());
  EXPECT_EQ(checks, 3);
  // The test body runs on the main thread, so the main queue is current here even outside a block.
  EXPECT_TRUE(DispatchQueue::main().isCurrent());
}

// A pool shutdown drops the blocks it holds. A serial queue whose block was dropped must not
// wait for that block for ever: its turn ends, what was queued behind it goes with it, and
// the next block runs.
TEST(DispatchQueueTest, ABlockDroppedByAPoolShutdownEndsItsQueuesTurn) {
  // With a single pool thread, the block that holds it keeps everything submitted later from
  // starting.
  TestPlatform tp([](PlatformConfig& c) { c.maxPoolThreads = 1; });
  Semaphore release;
  std::atomic<bool> holding{false};
  DispatchQueue::global().async([&] {
    holding = true;
    release.wait();
  });
  ASSERT_TRUE(tp.runMainUntil([&] { return holding.load(); }));
  auto q = DispatchQueue::makeSerial("test.dropped");
  std::atomic<int> droppedRan{0};
  q->async([&] { ++droppedRan; });  // handed to the pool, whose only thread is busy
  q->async([&] { ++droppedRan; });  // waiting in the queue behind it

  // Shutdown waits for the running holder, and the holder waits for the signal this thread gives
  // below. Calling shutdown here directly would therefore never return.
  std::thread stopper([] { WorkerPool::instance().shutdown(); });
  // The pool has let go of its threads once it is stopping; only then may the holder end.
  ASSERT_TRUE(tp.runMainUntil([] { return WorkerPool::instance().threadCount() == 0; }));
  release.signal();
  stopper.join();

  std::atomic<bool> laterRan{false};
  // The pool takes work again after a shutdown, so this block runs unless the queue is still
  // waiting for its dropped one.
  q->async([&] { laterRan = true; });
  ASSERT_TRUE(tp.runMainUntil([&] { return laterRan.load(); }));
  EXPECT_EQ(q->syncValue([] { return 7; }), 7);
  // Checked last, after later blocks have gone through: the dropped blocks were discarded, not
  // merely delayed.
  EXPECT_EQ(droppedRan, 0);
}
