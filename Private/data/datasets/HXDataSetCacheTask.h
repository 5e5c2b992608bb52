#pragma once
// One step of a data set's synchronisation: an asynchronous operation of the platform's
// operation queue with a status, a priority (0 to 3), timings and an error, joined to
// other tasks by dependencies. The plain task does no work and marks the start and the
// end of a graph; subclasses download, unpack, trim and switch tiles.
//
// Status moves forward only: Pending → Waiting (given to a scheduler) → Executing →
// Finished or Failed; Pending, Waiting and Executing may be Cancelled. A task that has
// ended (Cancelled, Finished, Failed) keeps that status, so it ends exactly once: a
// download cancelled while it runs does not end again when its answer comes in. The
// queue, and the tasks that depend on it, see a task as finished once it has ended,
// however it ended. Status, timings and the error are guarded: tasks are read on the
// main thread while they run on the queue's threads.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/operation.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXDataSetCacheWorkScheduler;
class HXDataSetCacheTask;

enum class HXDataSetCacheTaskStatus : unsigned {
  Pending = 0,
  Waiting = 1,
  Executing = 2,
  Cancelled = 3,
  Finished = 4,
  Failed = 5,
};

// Hears a task start and end (on the thread where that happens).
class HXDataSetCacheTaskDelegate {
 public:
  virtual ~HXDataSetCacheTaskDelegate() = default;
  virtual void workItemStarted(HXDataSetCacheTask& task) = 0;
  virtual void workItem(HXDataSetCacheTask& task, HXDataSetCacheTaskStatus status) = 0;
};

class HXDataSetCacheTask : public platform::Operation {
 public:
  using Date = platform::WallTime;

  // No owner, priority 0 (trim and switch tasks).
  HXDataSetCacheTask();
  // Works for `owner` (held weakly), priority 2.
  explicit HXDataSetCacheTask(const std::shared_ptr<void>& owner);

  // The state machine; a status the task cannot move to from its current one is ignored.
  void setStatus(HXDataSetCacheTaskStatus status);
  HXDataSetCacheTaskStatus status() const;

  // Only a Waiting task starts.
  void start() override;
  // Pending, Waiting and Executing tasks become Cancelled; others are left alone.
  void cancel() override;
  bool isFinished() const override;
  bool isExecuting() const override;
  bool isAsynchronous() const override { return true; }

  // The task's own error, then those of its dependencies, depth first in the order of the
  // dependency lists; each task is visited once, however many paths lead to it.
  void accumulateErrorsIntoArray(std::vector<HXError>& errors) const;
  std::vector<HXError> accumulateErrors() const;

  // "Pending", "Waiting   (         %7s wait)", ... (times in milliseconds).
  std::string debugStatus() const;
  // "<indent><class: name, prio=p, status>" and each dependency on its own line, indented
  // two more blanks.
  std::string debugDescriptionWithIndent(const std::string& indent) const;
  std::string debugDescription() const;

  // Stores the scheduler and makes the task Waiting; false when it had one already (a
  // task shared by several graphs is queued once).
  bool setScheduler(const std::shared_ptr<HXDataSetCacheWorkScheduler>& scheduler);
  std::shared_ptr<HXDataSetCacheWorkScheduler> scheduler() const;

  // The object the task works for, or nullptr when it has none or it has gone.
  std::shared_ptr<void> owner() const;
  // Whether `object` is the very object the task works for.
  bool isOwnedBy(const std::shared_ptr<void>& object) const;

  unsigned priority() const;
  void setPriority(unsigned priority);
  bool isCurrentDataSet() const;
  void setIsCurrentDataSet(bool current);
  std::optional<HXError> error() const;
  void setError(std::optional<HXError> error);
  double duration() const;
  double waitingTime() const;
  std::optional<Date> tQueue() const;
  std::optional<Date> tStart() const;
  std::shared_ptr<HXDataSetCacheTaskDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXDataSetCacheTaskDelegate> delegate);

 protected:
  void main() final;
  // The work. The plain task's ends the task (Finished) on the main thread; subclasses
  // do their work and then call it, except the download, which ends on its answer.
  virtual void executeWork();
  virtual void cancelWork() {}
  // The class name in debug texts.
  virtual std::string className() const { return "HXDataSetCacheTask"; }

  void completeOperation();
  void cancelOperation();
  void configurePriorityAndQualityOfService();
  // Records the first error only.
  void setErrorIfNone(HXError error);

 private:
  static bool canMove(HXDataSetCacheTaskStatus from, HXDataSetCacheTaskStatus to);
  void accumulate(std::vector<HXError>& errors, std::vector<const HXDataSetCacheTask*>& visited) const;

  mutable platform::Mutex mutex_;  // the fields below
  bool finished_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool executing_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool isCurrentDataSet_ CORVELLA_GUARDED_BY(mutex_) = false;
  bool hasOwner_ CORVELLA_GUARDED_BY(mutex_) = false;
  std::weak_ptr<void> owner_ CORVELLA_GUARDED_BY(mutex_);
  bool hasScheduler_ CORVELLA_GUARDED_BY(mutex_) = false;
  std::weak_ptr<HXDataSetCacheWorkScheduler> scheduler_ CORVELLA_GUARDED_BY(mutex_);
  std::weak_ptr<HXDataSetCacheTaskDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
  HXDataSetCacheTaskStatus status_ CORVELLA_GUARDED_BY(mutex_) = HXDataSetCacheTaskStatus::Pending;
  unsigned priority_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::optional<HXError> error_ CORVELLA_GUARDED_BY(mutex_);
  double duration_ CORVELLA_GUARDED_BY(mutex_) = 0;
  double waitingTime_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::optional<Date> tQueue_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<Date> tStart_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
