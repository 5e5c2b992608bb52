/*
 * Decides which operations of a queue run and when, handing them to the shared worker pool.
 * Adding, resuming, changing the width, and the end of an operation all lead to pump(), which
 * fills free slots from the waiting operations. The state lives in a shared Core rather than in
 * OperationQueue, so submitted tasks and ending operations can reach it without the queue object.
 * Locks are taken core first, then operation or pool, and an operation's mutex must not be held
 * when the core's is requested.
 */
#include "platform/dispatch/clock.h"
#include "platform/dispatch/operation.h"
#include "platform/dispatch/operation_queue_core.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {
namespace {
// Set while a pool thread is inside start() for an operation of that core;
// waitUntilAllOperationsAreFinished() uses it to detect a wait that could not end.
thread_local OperationQueue::Core* tlsCurrentCore = nullptr;

class CurrentCoreScope {
 public:
  explicit CurrentCoreScope(OperationQueue::Core* core) : previous_(tlsCurrentCore) { tlsCurrentCore = core; }
  ~CurrentCoreScope() { tlsCurrentCore = previous_; }
  CurrentCoreScope(const CurrentCoreScope&) = delete;
  CurrentCoreScope& operator=(const CurrentCoreScope&) = delete;

 private:
  OperationQueue::Core* previous_;
};
}  // namespace

void OperationQueue::Core::pump() {
  std::vector<std::shared_ptr<Operation>> toStart;
  Qos queueQos;
  {
    MutexLock lock(mutex);
    if (suspended) return;
    queueQos = qos;
    // Zero and negative counts both select the pool's current thread limit, read afresh on each
    // pump.
    std::size_t width = maxConcurrent > 0 ? static_cast<std::size_t>(maxConcurrent)
                                          : static_cast<std::size_t>(WorkerPool::instance().maxThreads());
    // started holds operations that were picked and have not ended, so its size is the number of
    // slots in use, including asynchronous operations whose main() has returned.
    while (started.size() < width) {
      std::shared_ptr<Operation> best;
      QueuePriority bestPriority{};
      for (const auto& op : operations) {
        if (started.count(op.get()) || !op->isReady()) continue;
        QueuePriority priority = op->queuePriority();
        // The strict comparison keeps the earliest added among equals: with Normal, High, High
        // waiting, the first High is taken. Testing best first lets a Low operation be chosen
        // although bestPriority starts at 0.
        if (!best || static_cast<int>(priority) > static_cast<int>(bestPriority)) {
          best = op;
          bestPriority = priority;
        }
      }
      if (!best) break;
      // Marked under the lock, before submission, so a concurrent pump() cannot pick the same
      // operation again.
      started.insert(best.get());
      toStart.push_back(std::move(best));
    }
  }
  for (auto& op : toStart) {
    Qos opQos;
    {
      MutexLock lock(op->mutex_);
      opQos = op->qosSet_ ? op->qos_ : queueQos;
    }
    // Submitted after the core's mutex is released. The task keeps the operation and the core
    // alive, so the raw pointer in tlsCurrentCore stays valid while start() runs.
    WorkerPool::instance().submit(opQos, [op, core = shared_from_this()] {
      CurrentCoreScope scope(core.get());
      op->start();
    });
  }
}

void OperationQueue::Core::operationEnded(const Operation* operation) {
  {
    MutexLock lock(mutex);
    std::erase_if(operations, [operation](const auto& op) { return op.get() == operation; });
    // Does nothing for an operation that ended without being given a slot, such as one a subclass
    // counts as finished when cancelled.
    started.erase(operation);
    if (operations.empty()) allEnded.notify_all();
  }
  // Refills the freed slot; this is how waiting work moves on without a scheduler thread.
  pump();
}

OperationQueue::OperationQueue(std::string name, int maxConcurrent, Qos qos, bool startSuspended)
    : name_(std::move(name)), core_(std::make_shared<Core>()) {
  core_->maxConcurrent = maxConcurrent;
  core_->qos = qos;
  core_->suspended = startSuspended;
}

OperationQueue::~OperationQueue() = default;

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
  if (!operation) return;
  {
    UniqueLock lock(operation->mutex_);
    if (operation->queue_ || operation->started_ || operation->ended_) {
      // Read directly because name() would lock the mutex already held here.
      std::string name = operation->name_;
      lock.unlock();
      fatal("OperationQueue \"" + name_ + "\": operation \"" + name +
            "\" is already in a queue, executing or finished");
    }
    // Set before the operation enters the list: from then on another thread's pump() may run it to
    // its end, and without the link operationEnded() would not be reached and the slot would stay
    // taken. The link is weak since the core owns its operations. It is not cleared afterwards, so
    // an operation belongs to one queue for life.
    operation->queue_ = std::make_shared<Operation::QueueLink>(Operation::QueueLink{core_});
  }
  {
    MutexLock lock(core_->mutex);
    core_->operations.push_back(operation);
  }
  core_->pump();
}

std::shared_ptr<BlockOperation> OperationQueue::addOperation(Task task) {
  // Task is move-only while the std::function body must be copyable, so the task is shared.
  auto shared = std::make_shared<Task>(std::move(task));
  auto op = BlockOperation::make([shared](BlockOperation&) { (*shared)(); });
  addOperation(op);
  return op;
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
  MutexLock lock(core_->mutex);
  std::vector<std::shared_ptr<Operation>> running, waiting;
  for (const auto& op : core_->operations) {
    (core_->started.count(op.get()) ? running : waiting).push_back(op);
  }
  running.insert(running.end(), waiting.begin(), waiting.end());
  return running;
}

std::size_t OperationQueue::operationCount() const {
  MutexLock lock(core_->mutex);
  return core_->operations.size();
}

void OperationQueue::setSuspended(bool suspended) {
  {
    MutexLock lock(core_->mutex);
    core_->suspended = suspended;
  }
  if (!suspended) core_->pump();
}

bool OperationQueue::isSuspended() const {
  MutexLock lock(core_->mutex);
  return core_->suspended;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
  {
    MutexLock lock(core_->mutex);
    // Lowering the width stops nothing. With four running and a new width of 2, the next operation
    // starts when just one is left.
    core_->maxConcurrent = count;
  }
  core_->pump();
}

int OperationQueue::maxConcurrentOperationCount() const {
  MutexLock lock(core_->mutex);
  return core_->maxConcurrent;
}

void OperationQueue::setQualityOfService(Qos qos) {
  MutexLock lock(core_->mutex);
  // Applies to operations picked by later pumps; those already submitted keep their class.
  core_->qos = qos;
}

Qos OperationQueue::qualityOfService() const {
  MutexLock lock(core_->mutex);
  return core_->qos;
}

void OperationQueue::cancelAllOperations() {
  // Works on a snapshot because cancel() pumps this core and needs its mutex. Operations added
  // meanwhile are not cancelled.
  for (const auto& op : operations()) op->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  if (tlsCurrentCore == core_.get()) {
    fatal("Deadlock: an operation of queue \"" + name_ + "\" waits for all operations of that queue");
  }
  UniqueLock lock(core_->mutex);
  // Operations leave the list before their completion blocks are submitted, so those blocks may
  // still be running after this returns.
  clock().waitUntil(lock.native(), core_->allEnded, Clock::kNoDeadline,
                    [this]() CORVELLA_REQUIRES(core_->mutex) { return core_->operations.empty(); });
}

}  // namespace corvella::platform
