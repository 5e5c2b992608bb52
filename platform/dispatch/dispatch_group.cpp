#include "platform/dispatch/dispatch_group.h"

#include <utility>

#include "platform/foundation/log.h"

namespace corvella::platform {

struct DispatchGroup::State {
  std::mutex mutex;
  std::condition_variable empty;
  long count = 0;
  std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> notifications;

  void leave() {
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> due;
    {
      std::unique_lock lock(mutex);
      if (count == 0) {
        lock.unlock();
        fatal("DispatchGroup: leave() without a matching enter()");
      }
      if (--count > 0) return;
      due.swap(notifications);
      empty.notify_all();
    }
    for (auto& [queue, task] : due) queue->async(std::move(task));
  }
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() {
  std::lock_guard lock(state_->mutex);
  ++state_->count;
}

void DispatchGroup::leave() { state_->leave(); }

void DispatchGroup::notify(DispatchQueue& queue, Task task) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->count > 0) {
      state_->notifications.emplace_back(queue.shared_from_this(), std::move(task));
      return;
    }
  }
  queue.async(std::move(task));
}

void DispatchGroup::async(DispatchQueue& queue, Task task) {
  enter();
  queue.async([state = state_, task = std::move(task)]() mutable {
    struct Leave {
      State& state;
      ~Leave() { state.leave(); }
    } leave{*state};
    task();
  });
}

bool DispatchGroup::wait(std::optional<Duration> timeout) {
  std::unique_lock lock(state_->mutex);
  auto isEmpty = [this] { return state_->count == 0; };
  if (!timeout) return clock().waitUntil(lock, state_->empty, Clock::kNoDeadline, isEmpty);
  return clock().waitFor(lock, state_->empty, *timeout, isEmpty);
}

}  // namespace corvella::platform
