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
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/task.h"
#include "platform/foundation/mutex.h"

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
  void startThreadLocked() CORVELLA_REQUIRES(mutex_);
  void threadLoop();

  mutable Mutex mutex_;  // the fields below
  std::condition_variable changed_;
  std::map<Key, Entry> entries_ CORVELLA_GUARDED_BY(mutex_);
  std::unordered_map<Id, MonoTime> deadlines_ CORVELLA_GUARDED_BY(mutex_);
  Id nextId_ CORVELLA_GUARDED_BY(mutex_) = 1;
  std::thread thread_ CORVELLA_GUARDED_BY(mutex_);
  bool stopThread_ CORVELLA_GUARDED_BY(mutex_) = false;
};

}  // namespace corvella::platform
