#pragma once
// Cancellable delayed blocks and repeating timers on dispatch queues, driven by the
// installed clock. A timer that falls due posts its block to the target queue, so timers
// work on every queue, including queues of the pool that have no loop of their own.
#include <memory>
#include <vector>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/task.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

// A "perform after delay" that can be cancelled until the block starts. Copies share the
// one scheduled call; destroying the handle does not cancel it.
class DelayedCall {
 public:
  DelayedCall() = default;
  static DelayedCall schedule(DispatchQueue& queue, Duration delay, Task task);

  // Stops the call unless its block has already started; no effect afterwards.
  void cancel();
  // True until the block starts or the call is cancelled.
  bool pending() const;

  struct State;

 private:
  explicit DelayedCall(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// A set of delayed calls of one owner, so that the owner can cancel every call still
// pending at once.
class DelayedCallSet {
 public:
  ~DelayedCallSet();  // does not cancel
  void schedule(DispatchQueue& queue, Duration delay, Task task);
  void cancelAll();
  // Number of calls still pending.
  std::size_t pendingCount() const;

 private:
  mutable Mutex mutex_;  // calls_
  std::vector<DelayedCall> calls_ CORVELLA_GUARDED_BY(mutex_);
};

// Calls `tick` on a queue every `interval`. Ticks are due at start + k * interval; when the
// queue is busy, missed ticks coalesce: at most one tick is ever waiting to run.
class RepeatingTimer {
 public:
  static std::unique_ptr<RepeatingTimer> start(DispatchQueue& queue, Duration interval, Task tick);
  ~RepeatingTimer();  // invalidates
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

  // Stops the timer; a tick already posted does not run. May be called from a tick.
  void invalidate();
  bool isValid() const;

  struct State;

 private:
  explicit RepeatingTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace corvella::platform
