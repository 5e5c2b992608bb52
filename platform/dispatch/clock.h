#pragma once
// The injectable clock that drives every delay, timer and timed wait of the SDK.
//
// Wall time ("now": dates in headers and attributes, ages of files and data sets) and
// monotonic time (elapsed-time rules that must never go back, timer deadlines) come from
// the installed Clock. Applications use SystemClock; tests install a ManualClock and move
// time with advance(), so a 10 s time-out or a 7-day rule is tested without sleeping.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

using Duration = std::chrono::nanoseconds;
// Microseconds, so that the distant past (year 1) is representable.
using WallTime = std::chrono::sys_time<std::chrono::microseconds>;
using MonoTime = std::chrono::time_point<std::chrono::steady_clock, Duration>;

// A delay given in (fractional) seconds, truncated to whole nanoseconds.
CORVELLA_EXPORT Duration fromSeconds(double seconds);
// Seconds as a double, e.g. for "%.4fs" log lines.
CORVELLA_EXPORT double toSeconds(Duration d);

class CORVELLA_EXPORT Clock {
 public:
  // A deadline that never passes.
  static constexpr MonoTime kNoDeadline = MonoTime::max();

  virtual ~Clock() = default;
  virtual WallTime wallNow() const = 0;
  virtual MonoTime monotonicNow() const = 0;

  // Waits on `cv` (with `lock` held) until pred() holds or `deadline` on THIS clock has
  // passed; returns pred(). Under a ManualClock the deadline passes only in advance().
  // Every blocking wait of the platform goes through here, so the worker pool knows
  // which of its threads are blocked.
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, MonoTime deadline,
                 const std::function<bool()>& pred);
  bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration timeout,
               const std::function<bool()>& pred);
  // Blocks the calling thread for `d` of this clock's time.
  void sleepFor(Duration d);

 protected:
  virtual bool doWaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, MonoTime deadline,
                           const std::function<bool()>& pred) = 0;
};

class CORVELLA_EXPORT SystemClock final : public Clock {
 public:
  WallTime wallNow() const override;
  MonoTime monotonicNow() const override;

 protected:
  bool doWaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, MonoTime deadline,
                   const std::function<bool()>& pred) override;
};

// Time that moves only when told to. Wall and monotonic time move together in advance();
// setWall() jumps the wall clock alone (the monotonic clock and timers are unaffected).
class CORVELLA_EXPORT ManualClock final : public Clock {
 public:
  // 2026-01-01T00:00:00Z unless told otherwise.
  static WallTime defaultStart();
  explicit ManualClock(WallTime start = defaultStart());

  WallTime wallNow() const override;
  MonoTime monotonicNow() const override;

  // Moves both clocks forward by `d`. When this clock is installed, timers fall due in
  // deadline order on the way: the clock stops at each deadline, the timer's block is
  // posted to its queue, and timed waiters are woken. Call it from a thread that is not
  // itself waiting on this clock.
  void advance(Duration d);
  // Jumps the wall clock to `t` (backwards too).
  void setWall(WallTime t);
  // Threads now in a timed wait on this clock: a test knows a helper thread waits (and
  // has fixed its deadline) before it moves time.
  std::size_t timedWaiterCount() const;
  // Ends every timed wait on this clock, now and later, as if its deadline had passed;
  // time does not move and no timer fires. Before the platform shuts down, a thread
  // waiting for time that will never be advanced gets to finish its task.
  void endTimedWaits();

 protected:
  bool doWaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, MonoTime deadline,
                   const std::function<bool()>& pred) override;

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* cv;
  };
  void moveTo(MonoTime target);
  bool deadlinePassed(MonoTime deadline) const;
  void wakeWaiters();

  mutable Mutex timeMutex_;  // wall_, mono_
  WallTime wall_ CORVELLA_GUARDED_BY(timeMutex_);
  MonoTime mono_ CORVELLA_GUARDED_BY(timeMutex_);
  mutable Mutex waitersMutex_;  // waiters_
  std::vector<Waiter*> waiters_ CORVELLA_GUARDED_BY(waitersMutex_);
  std::atomic<bool> timedWaitsEnded_{false};
  Mutex advanceMutex_;  // one advance at a time
};

// The installed clock (a SystemClock until one is installed).
CORVELLA_EXPORT Clock& clock();
// Installs `c` (empty: a SystemClock) as the clock of the process. Called by install();
// tests reach it through the test platform.
CORVELLA_EXPORT void setClock(std::shared_ptr<Clock> c);
// The installed clock as a ManualClock, or nullptr.
CORVELLA_EXPORT ManualClock* manualClock();

// "The distant past": 0001-01-01T00:00:00Z.
CORVELLA_EXPORT WallTime distantPast();

}  // namespace corvella::platform
