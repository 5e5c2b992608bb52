/*
 * Exercises operations and the queues that run them: readiness, cancellation, priority,
 * suspension, width and completion blocks. Queued bodies run on background threads, so the tests
 * hold them at a Semaphore used as a gate and observe them through atomics or a Journal. Progress
 * is awaited with runMainUntil, while settle gives an unwanted start the chance to show before a
 * test asserts that it did not happen. A gate has to be signalled before waiting for its queue to
 * empty, since a body still blocked there would keep the wait from returning.
 */
#include "platform/dispatch/operation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/semaphore.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using namespace std::chrono_literals;
using corvella::testing::FatalError;
using corvella::testing::TestPlatform;

namespace {

// Records named events from any thread.
class Journal {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  // Returns a copy made under the lock, so a test can walk the result while bodies on other
  // threads go on adding.
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Takes no lock of its own: events() does, and a std::mutex must not be locked twice by the same
  // thread.
  std::size_t size() const { return events().size(); }
  // An operation that records its name when its body runs.
  std::shared_ptr<BlockOperation> op(std::string name) {
    // The body keeps a raw pointer to the journal, which therefore has to stay alive until the
    // body has run or the operation was cancelled before its start.
    auto o = BlockOperation::make([this, name](BlockOperation&) { add(name); });
    o->setName(name);
    return o;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// An asynchronous operation that ends when told to.
class AsyncOperation : public Operation {
 public:
  // Makes the return of main() not count as the end: the operation goes on executing, and keeps
  // its slot in the queue, until complete() calls finish().
  bool isAsynchronous() const override { return true; }
  void complete() { finish(); }
  std::atomic<int> bodyRuns{0};

 protected:
  void main() override { ++bodyRuns; }
};

// An asynchronous operation that counts as finished as soon as it is cancelled, also
// while it still runs.
class CancelFinishesOperation : public AsyncOperation {
 public:
  // Turns true at the moment of cancel(), before finish() is called. The base answer is still
  // needed for an operation that ends through complete() without being cancelled.
  bool isFinished() const override { return Operation::isFinished() || isCancelled(); }
};

// The count goes up before the wait, so a test that sees it knows the body has started and cannot
// end without a signal. Each signal lets one body out. Both the gate and the counter are borrowed
// and must outlive the body.
std::shared_ptr<BlockOperation> blockingOp(Semaphore& gate, std::atomic<int>* started = nullptr) {
  return BlockOperation::make([&gate, started](BlockOperation&) {
    if (started) ++*started;
    gate.wait();
  });
}

}  // namespace

TEST(OperationTest, DependantStartsOnlyAfterItsDependencyEndedHoweverItEnded) {
  struct Case {
    const char* name;
    bool cancelBeforeStart;
  };
  for (Case c : {Case{"finished", false}, Case{"cancelled before it started", true}}) {
    SCOPED_TRACE(c.name);
    TestPlatform tp;
    OperationQueue queue("test.deps");
    Journal journal;
    auto dependency = journal.op("dependency");
    auto dependant = journal.op("dependant");
    dependant->addDependency(dependency);
    queue.addOperation(dependant);
    tp.settle();
    // The dependency is in no queue yet and nobody starts it, so the dependant cannot become ready
    // however long the platform settles.
    EXPECT_FALSE(dependant->isExecuting() || dependant->hasEnded());
    if (c.cancelBeforeStart) dependency->cancel();
    // Even a cancelled dependency has to pass through a queue to reach its end. Its body is
    // skipped there, which leaves "dependant" as the only entry in that case.
    queue.addOperation(dependency);
    queue.waitUntilAllOperationsAreFinished();
    auto expected = c.cancelBeforeStart ? std::vector<std::string>{"dependant"}
                                        : std::vector<std::string>{"dependency", "dependant"};
    EXPECT_EQ(journal.events(), expected);
  }
}

TEST(OperationTest, DependantOfARunningOperationThatIsCancelledWaitsForItsEnd) {
  TestPlatform tp;
  OperationQueue queue("test.cancel-running");
  Semaphore gate;
  std::atomic<int> started{0};
  auto running = blockingOp(gate, &started);
  Journal journal;
  auto dependant = journal.op("dependant");
  dependant->addDependency(running);
  queue.addOperation(running);
  queue.addOperation(dependant);
  // The body must be inside before the cancel. Cancelled earlier, it would be skipped and the
  // dependant released without waiting for the gate.
  ASSERT_TRUE(tp.runMainUntil([&] { return started == 1; }));
  running->cancel();
  ASSERT_TRUE(tp.settle());
  EXPECT_EQ(journal.size(), 0u);  // the body has not returned yet
  gate.signal();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(journal.events(), std::vector<std::string>{"dependant"});
}

TEST(OperationTest, CancelledWaitingOperationIsReadyAtOnceAndStillEnds) {
  TestPlatform tp;
  // Suspended from the start, so the dependency stays unfinished and holds the waiting operation
  // back until the cancel.
  OperationQueue never("test.never", OperationQueue::kDefaultMaxConcurrent, Qos::Default,
                       /*startSuspended=*/true);
  OperationQueue queue("test.cancel-waiting");
  Journal journal;
  auto dependency = journal.op("dependency");
  never.addOperation(dependency);  // never runs
  auto waiting = journal.op("waiting");
  waiting->addDependency(dependency);
  std::atomic<int> completions{0};
  waiting->addCompletionBlock([&] { ++completions; });
  queue.addOperation(waiting);
  tp.settle();
  EXPECT_FALSE(waiting->isReady());

  waiting->cancel();
  // The cancel overrides the unfinished dependency. Only a ready operation can be taken up by the
  // queue, so this is what lets the wait below return.
  EXPECT_TRUE(waiting->isReady());
  queue.waitUntilAllOperationsAreFinished();
  // The queue can count an operation as finished before its completion blocks have run, so the
  // block is awaited separately.
  ASSERT_TRUE(tp.runMainUntil([&] { return completions == 1; }));
  EXPECT_TRUE(waiting->isFinished());
  EXPECT_FALSE(dependency->hasEnded());
  EXPECT_TRUE(journal.events().empty());  // a cancelled operation's body never runs
  // Cancelling has to come before resuming: the journal is destroyed before this queue, and the
  // dependency's body would still write to it.
  never.cancelAllOperations();
  never.setSuspended(false);
}

TEST(OperationTest, AsynchronousOperationHoldsItsSlotUntilItFinishes) {
  TestPlatform tp;
  OperationQueue queue("test.async", 1);
  auto download = std::make_shared<AsyncOperation>();
  Journal journal;
  queue.addOperation(download);
  queue.addOperation(journal.op("next"));
  ASSERT_TRUE(tp.settle());
  // main() has run once and returned, yet the operation is still executing. With a width of 1 that
  // keeps "next" from starting.
  EXPECT_EQ(download->bodyRuns, 1);
  EXPECT_TRUE(download->isExecuting());
  EXPECT_EQ(journal.size(), 0u);
  download->complete();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(journal.events(), std::vector<std::string>{"next"});
  EXPECT_FALSE(download->isExecuting());
}

TEST(OperationTest, FinishedBecauseCancelledFreesTheSlotAndALaterFinishIsIgnored) {
  TestPlatform tp;
  OperationQueue queue("test.cancel-finishes", 1);
  auto download = std::make_shared<CancelFinishesOperation>();
  std::atomic<int> completions{0};
  download->addCompletionBlock([&] { ++completions; });
  Journal journal;
  auto dependant = journal.op("dependant");
  dependant->addDependency(download);
  queue.addOperation(download);
  queue.addOperation(dependant);
  ASSERT_TRUE(tp.settle());
  ASSERT_EQ(download->bodyRuns, 1);

  download->cancel();  // still "running", but finished for the queue and its dependants
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(journal.events(), std::vector<std::string>{"dependant"});
  download->complete();  // its answer arrives later
  ASSERT_TRUE(tp.settle());
  // The cancel already ended the operation and ran its block. If complete() ended it again, this
  // would be 2.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationTest, CompletionBlocksRunOffMainAfterTheEndInTheOrderAdded) {
  TestPlatform tp;
  OperationQueue queue("test.completion");
  Journal journal;
  auto op = journal.op("body");
  // setCompletionBlock replaces the block set before it, while addCompletionBlock appends.
  // "replaced" must therefore never be recorded.
  op->setCompletionBlock([&] { journal.add("replaced"); });
  // On the main thread the entry would read "first on main" and no longer match the list expected
  // below.
  op->setCompletionBlock([&] { journal.add(std::string("first") + (isMainThread() ? " on main" : "")); });
  // The raw pointer avoids a cycle: a shared_ptr to op stored in op's own block would keep the
  // operation alive for as long as the block is kept.
  op->addCompletionBlock(
      [&, raw = op.get()] { journal.add(raw->isFinished() ? "second finished" : "second"); });
  op->addMainQueueCompletionBlock([&] { journal.add(isMainThread() ? "main" : "main off main"); });
  op->addCompletionBlock([&] { journal.add("third"); });
  queue.addOperation(op);
  // The five entries are the body, "first", the second block, the main-queue block and "third".
  // Pumping is required because the main-queue block runs only when this thread turns the loop.
  ASSERT_TRUE(tp.runMainUntil([&] { return journal.size() == 5; }));
  auto events = journal.events();
  // The main-queue block is posted in its turn; it may run before or after "third".
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
            (std::vector<std::string>{"body", "first", "second finished"}));
  EXPECT_NE(std::find(events.begin(), events.end(), "main"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "third"), events.end());
}

TEST(OperationTest, AnOperationNobodyHoldsLivesUntilItsCompletionBlocksHaveRun) {
  TestPlatform tp;
  OperationQueue queue("test.keepalive");
  Journal journal;
  Semaphore gate(0);
  auto op = blockingOp(gate);
  // A weak pointer watches the lifetime without extending it, so "alive" shows that something
  // other than the test or the block still holds the operation.
  std::weak_ptr<Operation> weak = op;
  op->addCompletionBlock([&journal, weak] { journal.add(weak.lock() ? "alive" : "gone"); });
  queue.addOperation(op);
  op.reset();  // only the queue holds it now, and lets go when it ends
  gate.signal();
  ASSERT_TRUE(tp.runMainUntil([&] { return journal.size() == 1; }));
  EXPECT_EQ(journal.events(), (std::vector<std::string>{"alive"}));
}

TEST(OperationTest, OperationStartedByHandRunsOnTheCallingThreadWithItsCompletionBlocks) {
  TestPlatform tp;
  Journal journal;
  auto plain = journal.op("plain");
  plain->addCompletionBlock([&] { journal.add("plain done"); });
  // No queue is involved: the body runs inside this call, so the operation is finished on return.
  // Its completion blocks may still be outstanding and are awaited further down.
  plain->start();
  EXPECT_TRUE(plain->isFinished());
  auto cancelled = journal.op("cancelled");
  cancelled->addCompletionBlock([&] { journal.add("cancelled done"); });
  cancelled->cancel();
  cancelled->start();
  EXPECT_TRUE(cancelled->isFinished());
  plain->start();  // a second start does nothing
  // Three entries are due: "plain", "plain done" and "cancelled done". Only the first has a fixed
  // place, so the other two are counted instead of being compared by position.
  ASSERT_TRUE(tp.runMainUntil([&] { return journal.size() == 3; }));
  auto events = journal.events();
  EXPECT_EQ(events[0], "plain");
  EXPECT_EQ(std::count(events.begin(), events.end(), "plain done"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "cancelled done"), 1);
}

TEST(OperationTest, QueuePriorityOrdersReadyOperationsOnly) {
  TestPlatform tp;
  // Suspended while it is filled, so all five operations compete for the first start. With a width
  // of 1 the order of the entries is then the order of starting.
  OperationQueue queue("test.priority", 1, Qos::Default, /*startSuspended=*/true);
  OperationQueue other("test.other", 1, Qos::Default, true);
  Journal journal;
  auto gate = journal.op("gate");
  other.addOperation(gate);
  auto low = journal.op("low");
  low->setQueuePriority(QueuePriority::Low);
  auto blockedHigh = journal.op("very high, waiting");
  blockedHigh->setQueuePriority(QueuePriority::VeryHigh);
  blockedHigh->addDependency(gate);
  auto normalA = journal.op("normal a");
  auto high = journal.op("high");
  high->setQueuePriority(QueuePriority::High);
  auto normalB = journal.op("normal b");
  for (const auto& op : {low, blockedHigh, normalA, high, normalB}) queue.addOperation(op);
  queue.setSuspended(false);
  // Four of the five can run. The very high one waits for a gate in a suspended queue and must not
  // hold up the lower priorities behind it; the two normal ones keep the order in which they were
  // added.
  ASSERT_TRUE(tp.runMainUntil([&] { return journal.size() == 4; }));
  other.setSuspended(false);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(journal.events(),
            (std::vector<std::string>{"high", "normal a", "normal b", "low", "gate", "very high, waiting"}));
}

TEST(OperationTest, SuspensionGatesStartingOnly) {
  TestPlatform tp;
  OperationQueue queue("test.suspend", 2);
  Semaphore gate;
  std::atomic<int> started{0};
  auto running = blockingOp(gate, &started);
  queue.addOperation(running);
  ASSERT_TRUE(tp.runMainUntil([&] { return started == 1; }));
  queue.setSuspended(true);
  Journal journal;
  queue.addOperation(journal.op("later"));
  gate.signal();  // the running operation goes on and ends while suspended
  // Waits for the operation and not for the queue, which cannot become empty while "later" is held
  // back by the suspension.
  ASSERT_TRUE(tp.runMainUntil([&] { return running->hasEnded(); }));
  ASSERT_TRUE(tp.settle());
  EXPECT_EQ(journal.size(), 0u);
  EXPECT_EQ(queue.operationCount(), 1u);
  queue.setSuspended(false);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(journal.events(), std::vector<std::string>{"later"});
}

TEST(OperationTest, WidthLimitsHowManyRunAtOnce) {
  TestPlatform tp;
  OperationQueue queue("test.width", 2);
  Semaphore gate;
  std::atomic<int> started{0};
  std::vector<std::shared_ptr<BlockOperation>> ops;
  for (int i = 0; i < 5; ++i) {
    ops.push_back(blockingOp(gate, &started));
    queue.addOperation(ops.back());
  }
  ASSERT_TRUE(tp.runMainUntil([&] { return started == 2; }));
  // Seeing 2 once is not enough: settling gives a third body the chance to start wrongly before
  // the count is checked again.
  ASSERT_TRUE(tp.settle());
  EXPECT_EQ(started, 2);
  // The wider limit must apply to operations already waiting. The third starts although none of
  // the first two has ended.
  queue.setMaxConcurrentOperationCount(3);
  ASSERT_TRUE(tp.runMainUntil([&] { return started == 3; }));
  // The semaphore keeps signals nobody waits for yet, so five given at once also cover the two
  // bodies that have not started.
  for (int i = 0; i < 5; ++i) gate.signal();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(started, 5);
}

TEST(OperationTest, OperationsListsRunningFirstThenWaitingInEnqueueOrder) {
  TestPlatform tp;
  OperationQueue queue("test.list", 1, Qos::Default, /*startSuspended=*/true);
  Semaphore gate;
  std::atomic<int> started{0};
  auto a = blockingOp(gate, &started);
  auto b = blockingOp(gate, &started);
  auto c = blockingOp(gate, &started);
  c->setQueuePriority(QueuePriority::High);  // added last, started first
  for (const auto& op : {a, b, c}) queue.addOperation(op);
  // Nothing runs while suspended, so the list shows plain enqueue order; the higher priority of c
  // does not move it.
  EXPECT_EQ(queue.operations(), (std::vector<std::shared_ptr<Operation>>{a, b, c}));
  queue.setSuspended(false);
  ASSERT_TRUE(tp.runMainUntil([&] { return started == 1; }));
  // With one slot, c is taken first and leads the list as the running operation, while a and b
  // keep their order behind it.
  EXPECT_EQ(queue.operations(), (std::vector<std::shared_ptr<Operation>>{c, a, b}));
  EXPECT_EQ(queue.operationCount(), 3u);
  for (int i = 0; i < 3; ++i) gate.signal();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(queue.operations().empty());
}

TEST(OperationTest, CancelAllReachesWaitingOperationsAndTheRunningBodyCanSeeIt) {
  TestPlatform tp;
  OperationQueue queue("test.cancel-all", 1);
  Semaphore gate;
  std::atomic<bool> sawCancel{false};
  std::atomic<int> started{0};
  auto running = BlockOperation::make([&](BlockOperation& self) {
    ++started;
    gate.wait();
    // Read only after the gate opens, which happens after cancelAllOperations. A running body is
    // not interrupted and has to look at the flag itself.
    sawCancel = self.isCancelled();
  });
  Journal journal;
  std::atomic<int> completions{0};
  std::vector<std::shared_ptr<Operation>> all{running, journal.op("b"), journal.op("c")};
  for (const auto& op : all) {
    op->addCompletionBlock([&] { ++completions; });
    queue.addOperation(op);
  }
  ASSERT_TRUE(tp.runMainUntil([&] { return started == 1; }));
  queue.cancelAllOperations();
  gate.signal();
  queue.waitUntilAllOperationsAreFinished();
  // All three count: the two operations whose bodies were skipped still run their completion
  // blocks.
  ASSERT_TRUE(tp.runMainUntil([&] { return completions == 3; }));
  EXPECT_TRUE(sawCancel);
  EXPECT_TRUE(journal.events().empty());
}

TEST(OperationTest, WaitUntilAllFinishedIncludesOperationsAddedMeanwhile) {
  TestPlatform tp;
  OperationQueue queue("test.wait-all");
  Semaphore gate;
  Journal journal;
  auto second = journal.op("added meanwhile");
  queue.addOperation([&] {
    gate.wait();
    // Added while this body is still running, so the queue is not empty at any point between the
    // two operations and one wait has to cover both.
    queue.addOperation(second);
  });
  std::thread releaser([&] { gate.signal(); });
  queue.waitUntilAllOperationsAreFinished();
  releaser.join();
  EXPECT_TRUE(second->hasEnded());
  EXPECT_EQ(journal.events(), std::vector<std::string>{"added meanwhile"});
}

TEST(OperationTest, MisuseIsFatal) {
  TestPlatform tp;
  OperationQueue queue("test.misuse");
  auto op = BlockOperation::make([](BlockOperation&) {});
  queue.addOperation(op);
  // Fatal whether or not the first run is already over: an operation can be added to a queue only
  // once.
  EXPECT_THROW(queue.addOperation(op), FatalError);

  std::atomic<int> fatals{0};
  // Waiting here would mean waiting for this very body to return, so the call must fail instead of
  // blocking for good. The error is caught inside the body, which then ends normally and lets the
  // outer wait return. The operation below does the same with itself.
  auto waitsForItsQueue = BlockOperation::make([&](BlockOperation&) {
    try {
      queue.waitUntilAllOperationsAreFinished();
    } catch (const FatalError&) {
      ++fatals;
    }
  });
  auto waitsForItself = BlockOperation::make([&](BlockOperation& self) {
    try {
      self.waitUntilFinished();
    } catch (const FatalError&) {
      ++fatals;
    }
  });
  queue.addOperation(waitsForItsQueue);
  queue.addOperation(waitsForItself);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(fatals, 2);
}
