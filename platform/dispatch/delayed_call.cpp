/*
 * Builds one-shot and repeating calls on TimerQueue, with a shared State linking each handle to
 * the block its timer posts. For a one-shot call, the block and cancel() compete for an atomic
 * phase, and the first to change it wins. A repeating timer is a chain of single timers: each
 * fire() posts runTick() to the target queue and arms the next deadline, until invalidate() clears
 * the flag that both check under the mutex.
 */
#include "platform/dispatch/delayed_call.h"

#include <algorithm>
#include <atomic>

#include "platform/dispatch/timer_queue.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

// ---- DelayedCall -------------------------------------------------------------------------

struct DelayedCall::State {
  enum Phase { Pending, Started, Cancelled };
  std::atomic<Phase> phase{Pending};
  std::atomic<TimerQueue::Id> timer{0};
};

DelayedCall DelayedCall::schedule(DispatchQueue& queue, Duration delay, Task task) {
  auto state = std::make_shared<State>();
  // The block checks the phase when it runs, so a cancel also stops a call whose timer
  // has fired but whose block still waits in the queue.
  Task guarded = [state, task = std::move(task)]() mutable {
    auto expected = State::Pending;
    if (state->phase.compare_exchange_strong(expected, State::Started)) task();
  };
  MonoTime deadline = clock().monotonicNow() + std::max(delay, Duration::zero());
  state->timer = TimerQueue::instance().schedule(deadline, queue.shared_from_this(), std::move(guarded));
  return DelayedCall(std::move(state));
}

void DelayedCall::cancel() {
  if (!state_) return;
  auto expected = State::Pending;
  // Only the call that moves the phase from Pending to Cancelled goes on to the timer, so a
  // repeated or late cancel() does nothing.
  if (state_->phase.compare_exchange_strong(expected, State::Cancelled)) {
    TimerQueue::instance().cancel(state_->timer);
  }
}

bool DelayedCall::pending() const { return state_ && state_->phase == State::Pending; }

// ---- DelayedCallSet ----------------------------------------------------------------------

DelayedCallSet::~DelayedCallSet() = default;

void DelayedCallSet::schedule(DispatchQueue& queue, Duration delay, Task task) {
  DelayedCall call = DelayedCall::schedule(queue, delay, std::move(task));
  MutexLock lock(mutex_);
  // Calls that ran or were cancelled are pruned here, so the vector does not keep every call ever
  // scheduled. Some stay until the next schedule(), which is why pendingCount() filters.
  std::erase_if(calls_, [](const DelayedCall& c) { return !c.pending(); });
  calls_.push_back(std::move(call));
}

void DelayedCallSet::cancelAll() {
  std::vector<DelayedCall> calls;
  {
    MutexLock lock(mutex_);
    // A call added after this swap goes into the emptied vector and is not cancelled.
    calls.swap(calls_);
  }
  for (auto& c : calls) c.cancel();
}

std::size_t DelayedCallSet::pendingCount() const {
  MutexLock lock(mutex_);
  return std::count_if(calls_.begin(), calls_.end(), [](const DelayedCall& c) { return c.pending(); });
}

// ---- RepeatingTimer ----------------------------------------------------------------------

struct RepeatingTimer::State : std::enable_shared_from_this<State> {
  Mutex mutex;  // valid, tickWaiting, timer
  std::shared_ptr<DispatchQueue> queue;
  Duration interval{};
  MonoTime firstDeadline{};
  std::shared_ptr<Task> tick;
  bool valid CORVELLA_GUARDED_BY(mutex) = true;
  bool tickWaiting CORVELLA_GUARDED_BY(mutex) = false;  // posted to the queue and not yet run
  TimerQueue::Id timer CORVELLA_GUARDED_BY(mutex) = 0;

  void arm(MonoTime deadline) CORVELLA_REQUIRES(mutex) {
    // The weak reference lets the State die while a timer is still armed.
    timer = TimerQueue::instance().schedule(deadline, nullptr, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->fire();
    });
  }

  // Runs on the thread that fires timers: posts a tick unless one is still waiting, and
  // arms the next deadline after now (missed deadlines are skipped).
  void fire() {
    MutexLock lock(mutex);
    if (!valid) return;
    if (!tickWaiting) {
      tickWaiting = true;
      queue->async([self = shared_from_this()] { self->runTick(); });
    }
    MonoTime now = clock().monotonicNow();
    // Counting from the first deadline keeps lateness from adding up: with a first deadline of
    // 100, an interval of 10 and now at 137, 37 / 10 + 1 gives 4, so the next is 140.
    auto periods = (now - firstDeadline) / interval + 1;
    arm(firstDeadline + periods * interval);
  }

  void runTick() {
    std::shared_ptr<Task> body;
    {
      MutexLock lock(mutex);
      // Cleared before the body runs, so a deadline during a long tick can post one more.
      tickWaiting = false;
      if (!valid) return;
      body = tick;
    }
    (*body)();
  }
};

std::unique_ptr<RepeatingTimer> RepeatingTimer::start(DispatchQueue& queue, Duration interval, Task tick) {
  auto state = std::make_shared<State>();
  state->queue = queue.shared_from_this();
  // At least one unit, because fire() divides by the interval.
  state->interval = std::max(interval, Duration(1));
  state->tick = std::make_shared<Task>(std::move(tick));
  state->firstDeadline = clock().monotonicNow() + state->interval;
  {
    MutexLock lock(state->mutex);
    state->arm(state->firstDeadline);
  }
  return std::unique_ptr<RepeatingTimer>(new RepeatingTimer(std::move(state)));
}

RepeatingTimer::~RepeatingTimer() { invalidate(); }

void RepeatingTimer::invalidate() {
  TimerQueue::Id timer;
  {
    MutexLock lock(state_->mutex);
    if (!state_->valid) return;
    state_->valid = false;
    // fire() re-arms under this same mutex, so this is the latest id, and a later fire() finds
    // valid false and arms nothing.
    timer = state_->timer;
  }
  TimerQueue::instance().cancel(timer);
}

bool RepeatingTimer::isValid() const {
  MutexLock lock(state_->mutex);
  return state_->valid;
}

}  // namespace corvella::platform
