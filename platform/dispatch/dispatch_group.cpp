/*
 * Counts work under one mutex; the leave() that brings the count to zero wakes the waiters and
 * posts the stored notifications to their queues.
 */
#include "platform/dispatch/dispatch_group.h"

#include <utility>

#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

struct DispatchGroup::State {
  Mutex mutex;  // count, notifications
  std::condition_variable empty;
  long count CORVELLA_GUARDED_BY(mutex) = 0;
  std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> notifications CORVELLA_GUARDED_BY(mutex);

  void leave() {
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> due;
    {
      UniqueLock lock(mutex);
      if (count == 0) {
        // Released first, so that fatal() does not run with the group's mutex held.
        lock.unlock();
        fatal("DispatchGroup: leave() without a matching enter()");
      }
      if (--count > 0) return;
      due.swap(notifications);
      empty.notify_all();
    }
    // Posted after the mutex is released, so a block that starts at once can use the group without
    // waiting for this loop.
    for (auto& [queue, task] : due) queue->async(std::move(task));
  }
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() {
  MutexLock lock(state_->mutex);
  ++state_->count;
}

void DispatchGroup::leave() { state_->leave(); }

void DispatchGroup::notify(DispatchQueue& queue, Task task) {
  {
    MutexLock lock(state_->mutex);
    // Check and append share one lock, so the last leave() cannot slip between them and miss this
    // notification.
    if (state_->count > 0) {
      state_->notifications.emplace_back(queue.shared_from_this(), std::move(task));
      return;
    }
  }
  queue.async(std::move(task));
}

void DispatchGroup::async(DispatchQueue& queue, Task task) {
  // Entered before submitting, so the block cannot leave() ahead of its own enter().
  enter();
  queue.async([state = state_, task = std::move(task)]() mutable {
    // The destructor also leaves the group when the task throws.
    struct Leave {
      State& state;
      ~Leave() { state.leave(); }
    } leave{*state};
    task();
  });
}

bool DispatchGroup::wait(std::optional<Duration> timeout) {
  UniqueLock lock(state_->mutex);
  auto isEmpty = [this]() CORVELLA_REQUIRES(state_->mutex) { return state_->count == 0; };
  if (!timeout) return clock().waitUntil(lock.native(), state_->empty, Clock::kNoDeadline, isEmpty);
  return clock().waitFor(lock.native(), state_->empty, *timeout, isEmpty);
}

}  // namespace corvella::platform
