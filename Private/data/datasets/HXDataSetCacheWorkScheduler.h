#pragma once
// The operation queue every cache task runs on: "HXDataSetCacheWorkScheduler.Queue", at
// most six tasks at once, created suspended (the data-set manager starts it). Among the
// tasks that are ready, the one with the highest priority starts first.
#include <cstddef>
#include <memory>
#include <vector>

#include "Private/data/datasets/HXDataSetCacheTask.h"
#include "platform/dispatch/operation.h"

namespace corvella {

class HXDataSetCacheWorkScheduler : public std::enable_shared_from_this<HXDataSetCacheWorkScheduler> {
 public:
  static constexpr int kMaxConcurrentTasks = 6;
  using Tasks = std::vector<std::shared_ptr<HXDataSetCacheTask>>;

  static std::shared_ptr<HXDataSetCacheWorkScheduler> create();

  void start();
  void stop();
  bool started() const;
  std::size_t count() const;
  platform::OperationQueue& workQueue() { return queue_; }

  // Queues each task that has no scheduler yet, its dependencies first when
  // `includeDependencies` is set (so a graph is queued from its end points). Always true.
  bool addWorkItems(const Tasks& tasks, bool includeDependencies = true);
  // Cancels the tasks while the queue is held. Always false.
  bool removeWorkItems(const Tasks& tasks);
  // Cancels every queued task that works for this very object (tasks without an owner are
  // never hit), while the queue is held so that none starts meanwhile.
  void cancelTasksWithOwner(const std::shared_ptr<void>& owner);

  HXDataSetCacheWorkScheduler();

 private:
  void add(const std::shared_ptr<HXDataSetCacheTask>& task, bool includeDependencies);
  // Suspends a running queue for the duration of `work`.
  template <class Work>
  void whileHeld(Work work);

  platform::OperationQueue queue_;
};

}  // namespace corvella
