#pragma once
// The one list of pending timers, ordered by (monotonic deadline, sequence number).
//
// A timer that falls due posts its block to the target queue. Under a SystemClock a timer
// thread sleeps until the next deadline; under a ManualClock, ManualClock::advance() walks
// the list itself, so a test sees timers fire in deadline order as it moves time.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/task.h"

namespace corvella::platform {

class DispatchQueue;

class TimerQueue {
 public:
  using Id = std::uint64_t;
  static TimerQueue& instance();

  // Posts `task` to `target` at `deadline`. An empty target runs `task` directly on the
  // thread that fires timers; such tasks must be short and must not block.
  Id schedule(MonoTime deadline, std::shared_ptr<DispatchQueue> target, Task task);
  // Removes a timer that has not fired; false when it already fired or was unknown.
  bool cancel(Id id);

  std::optional<MonoTime> nextDeadline() const;
  // Fires, in order, every timer due at `now`.
  void fireDue(MonoTime now);

  // Stops the timer thread and drops every pending timer (platform shutdown).
  void reset();

 private:
  TimerQueue() = default;
  struct Entry {
    std::shared_ptr<DispatchQueue> target;
    Task task;
  };
  using Key = std::pair<MonoTime, Id>;
  void startThreadLocked();
  void threadLoop();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Key, Entry> entries_;
  std::unordered_map<Id, MonoTime> deadlines_;
  Id nextId_ = 1;
  std::thread thread_;
  bool stopThread_ = false;
};

}  // namespace corvella::platform
