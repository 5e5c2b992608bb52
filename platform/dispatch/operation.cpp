/*
 * Takes a unit of work from waiting to ended and passes that change on to its queue, its
 * dependants and its completion blocks. start(), cancel() and finish() set flags under mutex_ and
 * lead to stateDidChange(), which sets ended_ once, wakes waiters, frees the queue slot, pumps the
 * dependants' queues and submits the completion blocks to the worker pool. A queue's pump() holds
 * the core's mutex while it locks operations to query them, so the code here copies the queue link
 * under mutex_ and releases that lock before it calls into a core.
 */
#include "platform/dispatch/operation.h"

#include <algorithm>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/operation_queue_core.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {
namespace {
thread_local const Operation* tlsRunningOperation = nullptr;

class RunningOperationScope {
 public:
  explicit RunningOperationScope(const Operation* op) : previous_(tlsRunningOperation) {
    tlsRunningOperation = op;
  }
  ~RunningOperationScope() { tlsRunningOperation = previous_; }
  RunningOperationScope(const RunningOperationScope&) = delete;
  RunningOperationScope& operator=(const RunningOperationScope&) = delete;

 private:
  const Operation* previous_;
};
}  // namespace

Operation::Operation() = default;
Operation::~Operation() = default;

void Operation::setName(std::string name) {
  MutexLock lock(mutex_);
  name_ = std::move(name);
}

std::string Operation::name() const {
  MutexLock lock(mutex_);
  return name_;
}

void Operation::setQueuePriority(QueuePriority priority) {
  MutexLock lock(mutex_);
  priority_ = priority;
}

QueuePriority Operation::queuePriority() const {
  MutexLock lock(mutex_);
  return priority_;
}

void Operation::setQualityOfService(Qos qos) {
  MutexLock lock(mutex_);
  qos_ = qos;
  // Lets pump() tell an explicit Qos::Default from an untouched operation, which runs at the
  // queue's class instead.
  qosSet_ = true;
}

Qos Operation::qualityOfService() const {
  MutexLock lock(mutex_);
  return qos_;
}

void Operation::addDependency(std::shared_ptr<Operation> dependency) {
  // An operation that waited for itself could not become ready unless it was cancelled.
  if (!dependency || dependency.get() == this) return;
  {
    MutexLock lock(mutex_);
    // A duplicate stops here, so one dependency does not pump this operation's queue twice when it
    // ends.
    if (std::find(dependencies_.begin(), dependencies_.end(), dependency) != dependencies_.end()) return;
    dependencies_.push_back(dependency);
  }
  MutexLock lock(dependency->mutex_);
  // The back reference is weak because dependencies_ already holds the strong one; two strong ones
  // would keep both operations alive. The two mutexes are taken in turn, not nested, so linking
  // operations in opposite directions on two threads cannot deadlock.
  dependency->dependants_.push_back(weak_from_this());
}

void Operation::addDependencies(const std::vector<std::shared_ptr<Operation>>& dependencies) {
  for (const auto& d : dependencies) addDependency(d);
}

void Operation::removeDependency(const std::shared_ptr<Operation>& dependency) {
  {
    MutexLock lock(mutex_);
    // The entry in the dependency's dependants_ stays behind; its only effect is one more pump()
    // of this operation's queue when that dependency ends.
    std::erase(dependencies_, dependency);
  }
  std::shared_ptr<QueueLink> link;
  {
    MutexLock lock(mutex_);
    link = queue_;
  }
  if (link) {
    if (auto core = link->core.lock()) core->pump();  // may be ready now
  }
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
  MutexLock lock(mutex_);
  return dependencies_;
}

void Operation::setCompletionBlock(Task block) {
  {
    MutexLock lock(mutex_);
    // An empty block therefore just clears the chain, since appendCompletionBlock() ignores it.
    completionBlocks_.clear();
  }
  appendCompletionBlock(std::move(block), false);
}

void Operation::addCompletionBlock(Task block) { appendCompletionBlock(std::move(block), false); }

void Operation::addMainQueueCompletionBlock(Task block) { appendCompletionBlock(std::move(block), true); }

void Operation::appendCompletionBlock(Task block, bool onMain) {
  if (!block) return;
  UniqueLock lock(mutex_);
  if (ended_) {
    // Added after the end: it still runs, nothing is lost.
    std::vector<CompletionEntry> late;
    late.push_back({std::move(block), onMain});
    // runCompletionBlocks() locks mutex_ itself to read the class, so the lock has to go first.
    lock.unlock();
    runCompletionBlocks(std::move(late));
    return;
  }
  completionBlocks_.push_back({std::move(block), onMain});
}

void Operation::start() {
  bool cancelled;
  {
    MutexLock lock(mutex_);
    // Testing and setting started_ under one lock lets a single caller through when two threads
    // call start(). The ended_ test covers an operation that a subclass reported finished on
    // cancel() before it was started.
    if (started_ || ended_) return;
    started_ = true;
    cancelled = cancelled_;
    executing_ = !cancelled;
  }
  if (cancelled) {
    finish();
    return;
  }
  stateDidChange();
  {
    RunningOperationScope running(this);
    if (isAsynchronous()) {
      main();
      // The slot stays taken until finish() is called, possibly on another thread. The running
      // mark is removed on this return, so it covers main() and not the work main() left pending.
      return;
    }
    // A body that throws has still ended: its dependants and completion blocks go on.
    struct FinishOnExit {
      Operation& op;
      ~FinishOnExit() { op.finish(); }
    } finishOnExit{*this};
    // An exception leaves through finishOnExit, which ends the operation, and then travels on to
    // whoever called start(); on a pool thread the worker loop logs it.
    main();
  }
}

void Operation::cancel() {
  std::shared_ptr<QueueLink> link;
  {
    MutexLock lock(mutex_);
    if (cancelled_ || ended_) return;
    cancelled_ = true;
    link = queue_;
  }
  stateDidChange();  // a subclass may count a cancelled operation as finished
  if (link) {
    // For example, an operation waiting on two unfinished dependencies now passes isReady(), is
    // given a slot, and its start() goes straight to finish(). A suspended queue does this when it
    // is resumed.
    if (auto core = link->core.lock()) core->pump();  // a cancelled operation is ready at once
  }
}

bool Operation::isCancelled() const {
  MutexLock lock(mutex_);
  return cancelled_;
}

bool Operation::isExecuting() const {
  MutexLock lock(mutex_);
  return executing_;
}

bool Operation::isFinished() const {
  MutexLock lock(mutex_);
  return finished_;
}

bool Operation::hasEnded() const {
  MutexLock lock(mutex_);
  return ended_;
}

bool Operation::isReady() const {
  std::vector<std::shared_ptr<Operation>> deps;
  {
    MutexLock lock(mutex_);
    if (cancelled_) return true;
    // The dependencies are queried on a copy because isFinished() locks each one's mutex and may
    // be an override. With no dependencies all_of() yields true.
    deps = dependencies_;
  }
  return std::all_of(deps.begin(), deps.end(), [](const auto& d) { return d->isFinished(); });
}

void Operation::waitUntilFinished() {
  if (tlsRunningOperation == this) fatal("Deadlock: operation \"" + name() + "\" waits for itself to finish");
  UniqueLock lock(mutex_);
  // Waits for ended_, not finished_. It is set before the completion blocks are submitted, so they
  // may still be pending when this returns.
  clock().waitUntil(lock.native(), endedCv_, Clock::kNoDeadline,
                    [this]() CORVELLA_REQUIRES(mutex_) { return ended_; });
}

void Operation::finish() {
  {
    MutexLock lock(mutex_);
    if (ended_ || finished_) return;  // e.g. a second end after "finished because cancelled"
    executing_ = false;
    finished_ = true;
  }
  stateDidChange();
}

void Operation::stateDidChange() {
  // Asked before locking, because the base isFinished() takes mutex_ itself and an override may
  // take locks of its own.
  bool finishedNow = isFinished();
  std::vector<CompletionEntry> blocks;
  std::shared_ptr<QueueLink> link;
  {
    MutexLock lock(mutex_);
    // Several threads may arrive having seen a finished state; the first sets ended_ and the rest
    // return, so the completion blocks are handed over once.
    if (ended_ || !finishedNow) return;
    ended_ = true;
    executing_ = false;
    blocks.swap(completionBlocks_);
    link = queue_;
    endedCv_.notify_all();
  }
  if (link) {
    // The slot is released before the dependants are notified, so a dependant in the same queue
    // can already start from this call.
    if (auto core = link->core.lock()) core->operationEnded(this);
  }
  notifyDependants();
  runCompletionBlocks(std::move(blocks));
}

void Operation::notifyDependants() {
  std::vector<std::weak_ptr<Operation>> dependants;
  {
    MutexLock lock(mutex_);
    dependants = dependants_;
  }
  // This matters for dependants in other queues, which operationEnded() did not pump. A dependant
  // not yet in a queue is skipped; its dependencies are checked when it is added.
  for (const auto& weak : dependants) {
    auto dependant = weak.lock();
    if (!dependant) continue;
    std::shared_ptr<QueueLink> link;
    {
      MutexLock lock(dependant->mutex_);
      link = dependant->queue_;
    }
    if (link) {
      if (auto core = link->core.lock()) core->pump();
    }
  }
}

void Operation::runCompletionBlocks(std::vector<CompletionEntry> blocks) {
  if (blocks.empty()) return;
  Qos qos;
  {
    MutexLock lock(mutex_);
    // This is the operation's own class, Default if none was set; the queue's class is not
    // consulted here.
    qos = qos_;
  }
  // Off the main thread, one after another in the order they were chained. The operation
  // stays alive until they have run, so a block may look at it through a weak reference.
  WorkerPool::instance().submit(qos, [self = weak_from_this().lock(), blocks = std::move(blocks)]() mutable {
    for (auto& entry : blocks) {
      if (entry.onMain) {
        // Only the posting keeps its turn: the next pool block does not wait for the main queue to
        // run this one.
        DispatchQueue::main().async(std::move(entry.block));
      } else {
        entry.block();
      }
    }
  });
}

// ---- BlockOperation ----------------------------------------------------------------------

std::shared_ptr<BlockOperation> BlockOperation::make(Body body) {
  return std::make_shared<BlockOperation>(std::move(body));
}

BlockOperation::BlockOperation(Body body) : body_(std::move(body)) {}

void BlockOperation::main() {
  // An empty body does nothing and the operation still finishes normally.
  if (body_) body_(*this);
}

}  // namespace corvella::platform
