/*
 * Supplies wall time, monotonic time and timed waits from one process-wide clock that setClock()
 * can replace. Waits pass through waitUntil(), which tests the condition, reports the thread as
 * blocked to the worker pool and leaves the waiting to the clock's doWaitUntil(). The system clock
 * relies on the condition variable's own time-out; the manual clock lists its timed waiters and
 * wakes them to look again whenever its time changes.
 */
#include "platform/dispatch/clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/dispatch/timer_queue.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {
namespace {

// clock() and manualClock() read the atomics without the mutex, and `owner` keeps the object they
// point to alive. A null `current` means the default system clock.
struct InstalledClock {
  Mutex mutex;  // owner, and the atomics' changes
  std::shared_ptr<Clock> owner CORVELLA_GUARDED_BY(mutex);
  std::atomic<Clock*> current{nullptr};
  std::atomic<ManualClock*> manual{nullptr};
};

// Neither is ever destroyed: pool threads may still read the clock while the process
// exits.
InstalledClock& installed() {
  static InstalledClock* s = new InstalledClock();
  return *s;
}

SystemClock& defaultClock() {
  static SystemClock* c = new SystemClock();
  return *c;
}

}  // namespace

Duration fromSeconds(double seconds) {
  // Truncation goes toward zero: 1.9 ns becomes 1 and -1.9 ns becomes -1. The result must fit a
  // 64-bit count, about 292 years either way.
  return Duration(static_cast<Duration::rep>(std::trunc(seconds * 1e9)));
}

double toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

bool Clock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, MonoTime deadline,
                      const std::function<bool()>& pred) {
  // A condition that already holds returns here, so the thread is not reported as blocked.
  if (pred()) return true;
  WorkerPool::BlockedScope blocked;
  return doWaitUntil(lock, cv, deadline, pred);
}

bool Clock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration timeout,
                    const std::function<bool()>& pred) {
  MonoTime now = monotonicNow();
  // Adding first could overflow, so the time-out is compared with the room left: Duration::max()
  // becomes no deadline at all. A negative time-out gives a deadline already passed.
  MonoTime deadline = timeout >= kNoDeadline - now ? kNoDeadline : now + timeout;
  return waitUntil(lock, cv, deadline, pred);
}

void Clock::sleepFor(Duration d) {
  Mutex mutex;  // guards nothing: the wait needs one
  std::condition_variable cv;
  UniqueLock lock(mutex);
  // The condition never holds, so stray wake-ups are ignored and only the deadline ends the sleep.
  waitFor(lock.native(), cv, d, [] { return false; });
}

// ---- SystemClock -------------------------------------------------------------------------

WallTime SystemClock::wallNow() const {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

MonoTime SystemClock::monotonicNow() const { return std::chrono::steady_clock::now(); }

bool SystemClock::doWaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                              MonoTime deadline, const std::function<bool()>& pred) {
  // Plain wait() avoids handing the largest time point to a timed wait, where converting it may
  // overflow.
  if (deadline == kNoDeadline) {
    cv.wait(lock, pred);
    return true;
  }
  return cv.wait_until(lock, deadline, pred);
}

// ---- ManualClock -------------------------------------------------------------------------

WallTime ManualClock::defaultStart() {
  using namespace std::chrono;
  return sys_days{year{2026} / January / 1};
}

ManualClock::ManualClock(WallTime start) : wall_(start), mono_(std::chrono::hours(1)) {}

WallTime ManualClock::wallNow() const {
  MutexLock lock(timeMutex_);
  return wall_;
}

MonoTime ManualClock::monotonicNow() const {
  MutexLock lock(timeMutex_);
  return mono_;
}

void ManualClock::setWall(WallTime t) {
  {
    // The time lock is released before wakeWaiters() takes the waiters' mutexes. A waiter holds
    // its own mutex while reading the time, so keeping both here would reverse the lock order and
    // could deadlock.
    MutexLock lock(timeMutex_);
    wall_ = t;
  }
  wakeWaiters();
}

void ManualClock::moveTo(MonoTime target) {
  {
    MutexLock lock(timeMutex_);
    // A target that is not ahead changes nothing, which keeps monotonic time from going back.
    if (target <= mono_) return;
    // Wall time counts whole microseconds: a step of 1500 ns adds 1.
    wall_ += std::chrono::duration_cast<std::chrono::microseconds>(target - mono_);
    mono_ = target;
  }
  wakeWaiters();
}

void ManualClock::advance(Duration d) {
  MutexLock advancing(advanceMutex_);
  MonoTime target = monotonicNow() + std::max(d, Duration::zero());
  if (manualClock() == this) {
    auto& timers = TimerQueue::instance();
    for (;;) {
      // The next deadline is asked for afresh on each round, so a timer added on the way still
      // fires if it is due by the target. With timers 3 s and 7 s ahead, advance(10 s) stops at 3
      // and 7, then ends at 10. For a deadline already passed the time stays put, but fireDue()
      // still runs.
      auto next = timers.nextDeadline();
      if (!next || *next > target) break;
      moveTo(*next);
      timers.fireDue(monotonicNow());
    }
  }
  moveTo(target);
}

std::size_t ManualClock::timedWaiterCount() const {
  MutexLock lock(waitersMutex_);
  return waiters_.size();
}

void ManualClock::endTimedWaits() {
  // The flag is set before the wake-up; in the other order a waiter could look, find its deadline
  // still ahead and wait again.
  timedWaitsEnded_ = true;
  wakeWaiters();
}

void ManualClock::wakeWaiters() {
  // Locking each waiter's mutex before notifying closes the gap between a waiter's look at
  // the time and its wait: it either sees the new time or is already waiting.
  MutexLock lock(waitersMutex_);
  for (Waiter* w : waiters_) {
    std::lock_guard waiterLock(*w->mutex);
    w->cv->notify_all();
  }
}

bool ManualClock::doWaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                              MonoTime deadline, const std::function<bool()>& pred) {
  if (deadline == kNoDeadline) {
    cv.wait(lock, pred);
    return true;
  }
  // The list holds a pointer to this stack object, so it must be taken out before the function
  // returns; both returns in the loop come after the erase.
  Waiter self{lock.mutex(), &cv};
  for (;;) {
    // (Un)registration happens without the caller's mutex held: wakeWaiters() takes the
    // waiter list first and the caller's mutex second.
    lock.unlock();
    {
      MutexLock reg(waitersMutex_);
      waiters_.push_back(&self);
    }
    // Time may have moved while the lock was free, so condition and deadline are tested before the
    // first wait.
    lock.lock();
    while (!pred() && !deadlinePassed(deadline)) cv.wait(lock);
    lock.unlock();
    {
      MutexLock reg(waitersMutex_);
      waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &self));
    }
    lock.lock();
    // The condition is judged again with the lock held, as the caller acts on it.
    if (pred()) return true;
    // If the condition held inside the wait but was undone while the lock was free, and time
    // remains, the loop registers and waits again.
    if (deadlinePassed(deadline)) return false;
  }
}

bool ManualClock::deadlinePassed(MonoTime deadline) const {
  return timedWaitsEnded_ || monotonicNow() >= deadline;
}

// ---- installed clock ---------------------------------------------------------------------

Clock& clock() {
  Clock* c = installed().current.load(std::memory_order_acquire);
  return c ? *c : defaultClock();
}

void setClock(std::shared_ptr<Clock> c) {
  auto& s = installed();
  MutexLock lock(s.mutex);
  s.current.store(c.get(), std::memory_order_release);
  // The cast gives null for an empty pointer or another kind of clock, so manualClock() then
  // returns null.
  s.manual.store(dynamic_cast<ManualClock*>(c.get()), std::memory_order_release);
  // The previous clock is let go only after the atomics have moved off it. A reference obtained
  // earlier from clock() does not keep it alive, so none may be used across this call.
  s.owner = std::move(c);
}

ManualClock* manualClock() { return installed().manual.load(std::memory_order_acquire); }

WallTime distantPast() {
  using namespace std::chrono;
  return sys_days{year{1} / January / 1};
}

}  // namespace corvella::platform
