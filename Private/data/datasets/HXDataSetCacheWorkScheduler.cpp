/*
 * Puts cache tasks and the tasks they depend on into one operation queue and cancels them there. A
 * task is claimed through its setScheduler before it is queued, and both ways of cancelling go
 * through whileHeld, which pauses the queue around the work.
 */
#include "Private/data/datasets/HXDataSetCacheWorkScheduler.h"

namespace corvella {

std::shared_ptr<HXDataSetCacheWorkScheduler> HXDataSetCacheWorkScheduler::create() {
  return std::make_shared<HXDataSetCacheWorkScheduler>();
}

HXDataSetCacheWorkScheduler::HXDataSetCacheWorkScheduler()
    : queue_("HXDataSetCacheWorkScheduler.Queue", kMaxConcurrentTasks, platform::Qos::Background,
             /*startSuspended=*/true) {}

void HXDataSetCacheWorkScheduler::start() { queue_.setSuspended(false); }

void HXDataSetCacheWorkScheduler::stop() { queue_.setSuspended(true); }

bool HXDataSetCacheWorkScheduler::started() const { return !queue_.isSuspended(); }

std::size_t HXDataSetCacheWorkScheduler::count() const { return queue_.operationCount(); }

bool HXDataSetCacheWorkScheduler::addWorkItems(const Tasks& tasks, bool includeDependencies) {
  for (const auto& task : tasks) add(task, includeDependencies);
  return true;
}

void HXDataSetCacheWorkScheduler::add(const std::shared_ptr<HXDataSetCacheTask>& task,
                                      bool includeDependencies) {
  // A refused claim also ends the recursion, so a dependency reached by two paths is queued once.
  // shared_from_this() needs the scheduler to be held by a shared_ptr, as create() provides.
  if (!task || !task->setScheduler(shared_from_this())) return;
  if (includeDependencies) {
    for (const auto& dependency : task->dependencies()) {
      // Dependencies are queued before the task itself; those that are no cache tasks are left for
      // others to queue.
      if (auto cacheTask = std::dynamic_pointer_cast<HXDataSetCacheTask>(dependency)) add(cacheTask, true);
    }
  }
  if (!task->hasEnded()) queue_.addOperation(task);  // a task cancelled before it was queued has ended
}

template <class Work>
void HXDataSetCacheWorkScheduler::whileHeld(Work work) {
  // The earlier state is remembered so that a queue stopped beforehand stays stopped afterwards.
  const bool wasRunning = !queue_.isSuspended();
  if (wasRunning) queue_.setSuspended(true);
  work();
  if (wasRunning) queue_.setSuspended(false);
}

bool HXDataSetCacheWorkScheduler::removeWorkItems(const Tasks& tasks) {
  whileHeld([&] {
    for (const auto& task : tasks) {
      if (task) task->cancel();
    }
  });
  return false;
}

void HXDataSetCacheWorkScheduler::cancelTasksWithOwner(const std::shared_ptr<void>& owner) {
  if (!owner) return;
  whileHeld([&] {
    // Going through the queue's own operations finds tasks the caller holds no pointer to.
    for (const auto& operation : queue_.operations()) {
      auto task = std::dynamic_pointer_cast<HXDataSetCacheTask>(operation);
      if (task && task->isOwnedBy(owner)) task->cancel();
    }
  });
}

}  // namespace corvella
