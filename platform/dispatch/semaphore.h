#pragma once
// A counting semaphore whose time-outs are measured on the installed clock: under a
// ManualClock a wait ends on signal() or when advance() passes its deadline.
#include <condition_variable>
#include <optional>

#include "platform/dispatch/clock.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

class Semaphore {
 public:
  explicit Semaphore(long initial = 0);
  void signal();
  // Takes one unit, waiting for it when none is available; false when `timeout` passed
  // first (the unit is then not taken).
  bool wait(std::optional<Duration> timeout = std::nullopt);

 private:
  Mutex mutex_;  // count_
  std::condition_variable cv_;
  long count_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella::platform
