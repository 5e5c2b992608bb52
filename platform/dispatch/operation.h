#pragma once
// Operations and operation queues.
//
// An operation runs once. It is ready when it is cancelled or when every dependency has
// ENDED (finished, failed or cancelled alike: the readiness test is "finished", never
// "succeeded"). A cancelled operation that waits for dependencies becomes ready at once;
// a queue still starts it, and start() then ends it without running its body.
//
// An operation ends when isFinished() first turns true. Its completion blocks then run,
// in the order they were added, on a pool thread (main-queue completion blocks are posted
// to the main queue in their turn). A synchronous operation finishes when main() returns;
// an asynchronous one (isAsynchronous() true) holds its queue slot until it calls
// finish(). A subclass may override isFinished() (for example "finished or cancelled");
// it calls stateDidChange() whenever that answer may have changed. finish() after the
// operation has ended is ignored.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/task.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

enum class QueuePriority : int { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

class OperationQueue;

class Operation : public std::enable_shared_from_this<Operation> {
 public:
  Operation();
  virtual ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  void setName(std::string name);
  std::string name() const;
  void setQueuePriority(QueuePriority priority);
  QueuePriority queuePriority() const;
  void setQualityOfService(Qos qos);
  Qos qualityOfService() const;

  void addDependency(std::shared_ptr<Operation> dependency);
  void addDependencies(const std::vector<std::shared_ptr<Operation>>& dependencies);
  void removeDependency(const std::shared_ptr<Operation>& dependency);
  std::vector<std::shared_ptr<Operation>> dependencies() const;

  // Replaces every completion block added so far.
  void setCompletionBlock(Task block);
  // Chains a block after those added before.
  void addCompletionBlock(Task block);
  // Chains a block that is posted to the main queue in its turn.
  void addMainQueueCompletionBlock(Task block);

  // Runs the operation on the calling thread: a cancelled operation just finishes;
  // otherwise it executes main() and, unless asynchronous, finishes when main() returns.
  // Calling start() a second time does nothing.
  virtual void start();
  // Marks the operation cancelled. The body is not interrupted: it polls isCancelled().
  virtual void cancel();

  bool isCancelled() const;
  virtual bool isExecuting() const;
  virtual bool isFinished() const;
  virtual bool isAsynchronous() const { return false; }
  // Cancelled, or every dependency has finished.
  bool isReady() const;
  // True once the operation has ended (isFinished() turned true and was seen).
  bool hasEnded() const;

  // Blocks until the operation has ended. Must not be called from its own body.
  void waitUntilFinished();

 protected:
  virtual void main() {}
  // Ends an asynchronous operation (clears executing, sets finished). Ignored when the
  // operation has already ended.
  void finish();
  // Tells the operation's queue and dependants that isExecuting()/isFinished() may have
  // changed. Call it (and finish()) without holding a lock that an isFinished() override
  // takes: the queue asks isFinished() while it holds its own lock.
  void stateDidChange();

 private:
  friend class OperationQueue;
  struct QueueLink;
  struct CompletionEntry {
    Task block;
    bool onMain = false;
  };
  void appendCompletionBlock(Task block, bool onMain);
  void notifyDependants();
  void runCompletionBlocks(std::vector<CompletionEntry> blocks);

  mutable Mutex mutex_;  // the fields below
  std::condition_variable endedCv_;
  std::string name_ CORVELLA_GUARDED_BY(mutex_);
  QueuePriority priority_ CORVELLA_GUARDED_BY(mutex_) = QueuePriority::Normal;
  Qos qos_ CORVELLA_GUARDED_BY(mutex_) = Qos::Default;
  bool qosSet_ CORVELLA_GUARDED_BY(mutex_) = false;
  std::vector<std::shared_ptr<Operation>> dependencies_ CORVELLA_GUARDED_BY(mutex_);
  std::vector<std::weak_ptr<Operation>> dependants_ CORVELLA_GUARDED_BY(mutex_);
  std::vector<CompletionEntry> completionBlocks_ CORVELLA_GUARDED_BY(mutex_);
  bool cancelled_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool started_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool executing_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool finished_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool ended_ CORVELLA_GUARDED_BY(mutex_) = false;
  std::shared_ptr<QueueLink> queue_ CORVELLA_GUARDED_BY(mutex_);  // the queue this operation was added to
};

// An operation whose body is a function; the body receives the operation so that it can
// poll isCancelled() between steps.
class BlockOperation final : public Operation {
 public:
  using Body = std::function<void(BlockOperation&)>;
  static std::shared_ptr<BlockOperation> make(Body body);
  explicit BlockOperation(Body body);

 protected:
  void main() override;

 private:
  Body body_;
};

class OperationQueue {
 public:
  // The default width: as wide as the worker pool may grow.
  static constexpr int kDefaultMaxConcurrent = -1;

  explicit OperationQueue(std::string name = {}, int maxConcurrent = kDefaultMaxConcurrent,
                          Qos qos = Qos::Default, bool startSuspended = false);
  // Operations not yet started when the queue goes away are left unstarted.
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  // Adding an operation that is already in a queue, or has started, is a programming
  // error (fatal).
  void addOperation(std::shared_ptr<Operation> operation);
  std::shared_ptr<BlockOperation> addOperation(Task task);

  // Unfinished operations: the running ones first, then the waiting ones, each in the
  // order they were added.
  std::vector<std::shared_ptr<Operation>> operations() const;
  std::size_t operationCount() const;

  // Suspension gates starting only: running operations continue.
  void setSuspended(bool suspended);
  bool isSuspended() const;
  void setMaxConcurrentOperationCount(int count);
  int maxConcurrentOperationCount() const;
  void setQualityOfService(Qos qos);
  Qos qualityOfService() const;
  const std::string& name() const { return name_; }

  void cancelAllOperations();
  // Blocks until the queue holds no unfinished operation, operations added meanwhile
  // included. On a suspended queue with work in it this never returns; from an operation
  // of this queue it is a programming error (fatal).
  void waitUntilAllOperationsAreFinished();

  struct Core;

 private:
  std::string name_;
  std::shared_ptr<Core> core_;
};

}  // namespace corvella::platform
