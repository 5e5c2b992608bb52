#include "platform/dispatch/semaphore.h"

namespace corvella::platform {

Semaphore::Semaphore(long initial) : count_(initial) {}

void Semaphore::signal() {
  // Notified under the lock: a waiter that returns may destroy the semaphore at once.
  std::lock_guard lock(mutex_);
  ++count_;
  cv_.notify_one();
}

bool Semaphore::wait(std::optional<Duration> timeout) {
  std::unique_lock lock(mutex_);
  auto available = [this] { return count_ > 0; };
  bool got = timeout ? clock().waitFor(lock, cv_, *timeout, available)
                     : clock().waitUntil(lock, cv_, Clock::kNoDeadline, available);
  if (got) --count_;
  return got;
}

}  // namespace corvella::platform
