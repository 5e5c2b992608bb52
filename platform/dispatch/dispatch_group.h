#pragma once
// A count of pending work: enter() before each piece, leave() when it is done; notify()
// blocks run once the count returns to zero, and wait() blocks until then.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/task.h"

namespace corvella::platform {

class DispatchGroup {
 public:
  DispatchGroup();
  void enter();
  // A leave() without a matching enter() is a programming error (fatal).
  void leave();
  // Runs `task` on `queue` as soon as the count is zero (at once, asynchronously, when it
  // already is). Each notify block runs once.
  void notify(DispatchQueue& queue, Task task);
  // Submits `task` to `queue` counted in this group.
  void async(DispatchQueue& queue, Task task);
  // Waits until the count is zero; false when `timeout` (installed clock) passed first.
  bool wait(std::optional<Duration> timeout = std::nullopt);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace corvella::platform
