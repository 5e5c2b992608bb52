// Cache tasks on the work scheduler: priorities, the forward-only status machine and its
// texts, graphs queued from their ends, dependants after failed or cancelled tasks,
// priority order among ready tasks, cancelling by owner, errors gathered once.
#include <gtest/gtest.h>

#include "Private/data/datasets/HXDataSetCacheTrimTask.h"
#include "Private/data/datasets/HXSwitchToOnlineTilesTask.h"
#include "tests/data/datasets/cache_task_fixture.h"

namespace corvella::testing {
namespace {

using Status = HXDataSetCacheTaskStatus;
using platform::QueuePriority;

// An ownerless task and an owned one differ in more than the owner: the first starts at priority 0
// and the second at 2, which the tests below rely on.
std::shared_ptr<HXDataSetCacheTask> plainTask(std::shared_ptr<void> owner = nullptr) {
  return owner ? std::make_shared<HXDataSetCacheTask>(owner) : std::make_shared<HXDataSetCacheTask>();
}

TEST_F(CacheTaskTest, PriorityGivesTheQueuePriorityAndEveryTaskRunsInTheBackground) {
  // SetUp has already started the scheduler. It is stopped here so that a task given to it stays
  // in Waiting while the loop reads its settings.
  scheduler->stop();
  auto owner = std::make_shared<int>(0);
  EXPECT_EQ(plainTask()->priority(), 0u);
  EXPECT_EQ(plainTask(owner)->priority(), 2u);
  EXPECT_EQ(HXDataSetCacheTrimTask::newWithDeletions({})->priority(), 0u);
  // Priorities 0 to 3 map to four rising queue priorities. A value past that range is not clamped
  // to High: 4 gives Normal, the same as 2.
  const std::pair<unsigned, QueuePriority> cases[] = {{0, QueuePriority::VeryLow},
                                                      {1, QueuePriority::Low},
                                                      {2, QueuePriority::Normal},
                                                      {3, QueuePriority::High},
                                                      {4, QueuePriority::Normal}};
  for (const auto& [priority, queuePriority] : cases) {
    auto task = plainTask(owner);
    task->setPriority(priority);
    EXPECT_TRUE(task->setScheduler(scheduler));
    EXPECT_EQ(task->status(), Status::Waiting);
    EXPECT_EQ(task->queuePriority(), queuePriority) << priority;
    EXPECT_EQ(task->qualityOfService(), platform::Qos::Background);
  }
}

TEST_F(CacheTaskTest, StatusMovesForwardOnlyWithItsTimingsAndTexts) {
  auto task = HeldTask::make("held");
  EXPECT_EQ(task->debugStatus(), "Pending");
  task->start();  // never given to a scheduler: nothing happens
  EXPECT_EQ(task->status(), Status::Pending);
  EXPECT_EQ(task->runs(), 0);

  scheduler->stop();
  task->setScheduler(scheduler);
  EXPECT_FALSE(task->setScheduler(HXDataSetCacheWorkScheduler::create()));  // one scheduler only
  // The wait is counted from setScheduler, so these 2500 microseconds become the 2.5mS seen later.
  // While the task is still Waiting the text shows 0.0mS, because the figure is filled in when the
  // wait ends.
  platform.clock().advance(std::chrono::microseconds(2500));
  EXPECT_EQ(task->debugStatus(), "Waiting   (           0.0mS wait)");
  // Called directly, start() runs executeWork on this thread, so runs() is 1 as soon as it
  // returns. Without an onRun the work returns and leaves the status at Executing.
  task->start();
  EXPECT_EQ(task->status(), Status::Executing);
  EXPECT_TRUE(task->isExecuting());
  EXPECT_EQ(task->runs(), 1);
  EXPECT_EQ(task->debugStatus(), "Executing (           2.5mS wait)");
  platform.clock().advance(std::chrono::milliseconds(1234));
  // The end comes from outside the work. The duration is in seconds and leaves out the wait: 1234
  // ms of execution give 1.234, not 1.2365.
  task->setStatus(Status::Finished);
  EXPECT_TRUE(task->hasEnded());
  EXPECT_FALSE(task->isExecuting());
  EXPECT_DOUBLE_EQ(task->duration(), 1.234);
  EXPECT_EQ(task->debugStatus(), "Finished  (1234.0mS,   2.5mS wait)");
  // An ended task stays as it ended.
  task->setStatus(Status::Failed);
  task->cancel();
  EXPECT_EQ(task->status(), Status::Finished);
  EXPECT_FALSE(task->isCancelled());

  auto waiting = plainTask();
  waiting->setScheduler(scheduler);
  // A task that has not begun ends at once when cancelled. isFinished() is then true although the
  // status is Cancelled, so it tells that the task is over, not that it succeeded.
  waiting->cancel();
  EXPECT_EQ(waiting->status(), Status::Cancelled);
  EXPECT_TRUE(waiting->isFinished());
  EXPECT_EQ(waiting->debugStatus(), "Cancelled (  0.0mS,   0.0mS wait)");
  waiting->start();
  EXPECT_EQ(waiting->status(), Status::Cancelled);
}

TEST_F(CacheTaskTest, GraphsAreQueuedFromTheirEndsAndSharedTasksOnce) {
  scheduler->stop();
  auto start = plainTask();
  // A HeldTask stays in Executing until its status is set, so this one ends itself; otherwise both
  // ends would wait for it forever.
  auto shared = HeldTask::make("shared", 2, [](HeldTask& t) { t.setStatus(Status::Finished); });
  auto end1 = plainTask();
  auto end2 = plainTask();
  shared->addDependency(start);
  end1->addDependencies({shared, start});
  end2->addDependency(shared);
  // Handing over the end is enough, since its dependencies are followed: end1, shared and start
  // make 3. The second call adds just end2, because shared and start are queued already, which
  // makes 4.
  EXPECT_TRUE(scheduler->addWorkItems({end1}));
  EXPECT_EQ(scheduler->count(), 3u);
  scheduler->addWorkItems({end2});
  EXPECT_EQ(scheduler->count(), 4u);
  EXPECT_FALSE(scheduler->started());
  scheduler->start();
  ASSERT_TRUE(runUntilEnded({end1, end2}));
  EXPECT_EQ(shared->runs(), 1);
  EXPECT_EQ(end1->status(), Status::Finished);
  EXPECT_EQ(scheduler->count(), 0u);
}

TEST_F(CacheTaskTest, DependantsRunAfterAFailedOrCancelledDependency) {
  auto start = plainTask();
  // The error goes in before the status, because the status change ends the task and lets its
  // dependants go on.
  auto failing = HeldTask::make("fails", 2, [](HeldTask& t) {
    t.setError(HXSDKError(HXErrorCode::HTTPError));
    t.setStatus(Status::Failed);
  });
  auto running = HeldTask::make("cancelled while running");
  auto neverRuns = HeldTask::make("cancelled while waiting");
  auto end = plainTask();
  for (auto task : {failing, running, neverRuns}) task->addDependency(start);
  // This extra dependency keeps the task waiting for as long as the running one is held, so the
  // cancellation below is sure to reach it before it starts.
  neverRuns->addDependency(running);
  end->addDependencies({failing, running, neverRuns});
  scheduler->addWorkItems({end});
  ASSERT_TRUE(platform.runMainUntil([&] { return running->runs() == 1; }));
  // The waiting task is cancelled first. In the other order, the end of the running one would
  // release it, and it could start before its own cancellation came.
  neverRuns->cancel();
  running->cancel();
  ASSERT_TRUE(runUntilEnded({end}));
  EXPECT_EQ(failing->status(), Status::Failed);
  EXPECT_EQ(running->status(), Status::Cancelled);
  EXPECT_EQ(neverRuns->status(), Status::Cancelled);
  EXPECT_EQ(neverRuns->runs(), 0);
  // A dependant waits for its dependencies to end, not to succeed: one failure and two
  // cancellations still let this task finish.
  EXPECT_EQ(end->status(), Status::Finished);
  // A running task that ends after its cancellation ends only once.
  running->setStatus(Status::Finished);
  EXPECT_EQ(running->status(), Status::Cancelled);
}

TEST_F(CacheTaskTest, AmongReadyTasksTheHighestPriorityStartsFirst) {
  std::mutex mutex;
  std::vector<std::string> started;
  // Runs in the tasks' own work, off the test's thread, so the list of names is guarded by the
  // mutex, here and in startedCount.
  auto record = [&](HeldTask& t) {
    std::lock_guard lock(mutex);
    started.push_back(t.name());
  };
  std::vector<std::shared_ptr<HeldTask>> blockers;
  // One blocker for each place in the queue. Later tasks then have to wait together, so that their
  // priority and not their time of arrival decides who goes next.
  for (int i = 0; i < HXDataSetCacheWorkScheduler::kMaxConcurrentTasks; ++i) {
    blockers.push_back(HeldTask::make("blocker", 3, record));
    scheduler->addWorkItems({blockers.back()});
  }
  auto startedCount = [&] {
    std::lock_guard lock(mutex);
    return started.size();
  };
  ASSERT_TRUE(platform.runMainUntil([&] { return startedCount() == blockers.size(); }));
  std::vector<std::shared_ptr<HeldTask>> waiting;
  // Queued as 0, 2, 1, 3, 2 and expected to start as 3, 2, 2, 1, 0. The two tasks of priority 2
  // share a name, so their order between themselves is not checked.
  for (unsigned priority : {0u, 2u, 1u, 3u, 2u}) {
    waiting.push_back(HeldTask::make("p" + std::to_string(priority), priority, record));
    scheduler->addWorkItems({waiting.back()});
  }
  // Each waiting task that starts keeps its place, so every round must free another blocker. That
  // needs at least as many blockers as waiting tasks, here five, or blockers[i] would run past the
  // end.
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    EXPECT_EQ(startedCount(), blockers.size() + i);  // the queue is full: nothing more starts
    blockers[i]->setStatus(Status::Finished);        // one free place
    ASSERT_TRUE(platform.runMainUntil([&] { return startedCount() == blockers.size() + i + 1; }));
  }
  std::vector<std::string> order(started.begin() + static_cast<long>(blockers.size()), started.end());
  EXPECT_EQ(order, (std::vector<std::string>{"p3", "p2", "p2", "p1", "p0"}));
  // Held tasks do not end on their own, so whatever still executes is ended here. For the blockers
  // finished in the loop the second call changes nothing.
  for (auto& task : blockers) task->setStatus(Status::Finished);
  for (auto& task : waiting) task->setStatus(Status::Finished);
}

TEST_F(CacheTaskTest, CancellingByOwnerHitsOnlyThatOwnersQueuedTasks) {
  auto item = std::make_shared<int>(1);
  auto other = std::make_shared<int>(1);  // equal, not the same
  auto start = plainTask(item);
  auto download = plainTask(item);
  auto aggregate = plainTask(item);
  auto trim = HXDataSetCacheTrimTask::newWithDeletions({});
  auto switchTask = HXSwitchToOnlineTilesTask::newWithCacheFolder(folder.string());
  auto foreign = plainTask(other);
  // The cast gives the braced list a single element type, without which the loop would not
  // compile.
  for (auto task : {download, std::shared_ptr<HXDataSetCacheTask>(trim)}) task->addDependency(start);
  aggregate->addDependencies({download, trim, switchTask});
  // Cancelling must leave the scheduler started or stopped as it was found, so both states are
  // tried while there is nothing to cancel.
  for (bool running : {false, true}) {
    running ? scheduler->start() : scheduler->stop();
    scheduler->cancelTasksWithOwner(item);  // nothing queued yet
    EXPECT_EQ(scheduler->started(), running);
  }
  scheduler->stop();
  scheduler->addWorkItems({aggregate, foreign});
  scheduler->cancelTasksWithOwner(item);
  EXPECT_FALSE(scheduler->started());
  for (auto task : {start, download, aggregate}) EXPECT_EQ(task->status(), Status::Cancelled);
  // Dependencies do not pass the cancellation on: trim hangs on the cancelled start, and
  // switchTask is needed by the cancelled aggregate, yet both keep waiting.
  for (auto task : {std::shared_ptr<HXDataSetCacheTask>(trim),
                    std::shared_ptr<HXDataSetCacheTask>(switchTask), foreign}) {
    EXPECT_EQ(task->status(), Status::Waiting) << task->name();
  }
  scheduler->start();
  ASSERT_TRUE(runUntilEnded({trim, switchTask, foreign}));
  EXPECT_EQ(trim->status(), Status::Finished);
}

TEST_F(CacheTaskTest, ErrorsOfAGraphAreGatheredDepthFirstAndOncePerTask) {
  auto withError = [](std::int64_t code) {
    auto task = plainTask();
    task->setError(HXSDKError(code));
    return task;
  };
  auto start = plainTask();
  auto download = withError(101300);
  auto unzip = withError(101210);
  auto other = withError(101500);
  auto end = withError(101600);
  download->addDependency(start);
  unzip->addDependency(download);
  other->addDependency(start);
  end->addDependencies({download, unzip, other});
  std::vector<std::int64_t> codes;
  // The walk takes a task's own error, then its dependencies in the order they were added: end
  // 101600, download 101300, start without an error, unzip 101210, other 101500. Download is
  // reached again through unzip but is not counted twice.
  for (const auto& error : end->accumulateErrors()) codes.push_back(error.code);
  EXPECT_EQ(codes, (std::vector<std::int64_t>{101600, 101300, 101210, 101500}));
  auto text = end->debugDescription();
  // The name is empty because none was set, the priority is 0 for want of an owner, and the status
  // is Pending without a scheduler. Each level of dependencies is indented by two more spaces.
  EXPECT_EQ(text.find("<HXDataSetCacheTask: , prio=0, Pending>"), 0u);
  EXPECT_NE(text.find("\n  <HXDataSetCacheTask: , prio=0, Pending>\n    <HXDataSetCacheTask"),
            std::string::npos);
}

}  // namespace
}  // namespace corvella::testing
