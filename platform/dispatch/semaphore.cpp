#include "platform/dispatch/semaphore.h"

#include "platform/foundation/mutex.h"

namespace corvella::platform {

Semaphore::Semaphore(long initial) : count_(initial) {}

void Semaphore::signal() {
  // Notified under the lock: a waiter that returns may destroy the semaphore at once.
  MutexLock lock(mutex_);
  ++count_;
  cv_.notify_one();
}

bool Semaphore::wait(std::optional<Duration> timeout) {
  UniqueLock lock(mutex_);
  auto available = [this]() CORVELLA_REQUIRES(mutex_) { return count_ > 0; };
  bool got = timeout ? clock().waitFor(lock.native(), cv_, *timeout, available)
                     : clock().waitUntil(lock.native(), cv_, Clock::kNoDeadline, available);
  if (got) --count_;
  return got;
}

}  // namespace corvella::platform
