#pragma once
// Dispatch queues: the main queue, the global queues (one per quality of service) and
// private serial and concurrent queues, all served by one elastic worker pool.
//
// - A serial queue runs one block at a time, in submission order.
// - A concurrent queue runs plain blocks side by side; a barrier block waits for every
//   block submitted before it, runs alone, and holds back every block submitted after
//   it. Submitting asynchronously from inside a barrier never blocks.
// - sync()/syncBarrier() wait until the block is admitted and then run it on the calling
//   thread (main-queue blocks always run on the main thread). Waiting for a queue the
//   calling thread is already running on could never end; it stops the process with
//   fatal() instead of hanging. (Nothing orders a global queue: sync there runs at once.)
// - Blocks that must wait do so through the platform's waits (Semaphore, DispatchGroup,
//   Clock::waitUntil/sleepFor, sync): the pool then knows the thread is blocked, timed
//   waits follow the installed clock, and tests can tell "blocked" from "busy".
// - after() posts the block to the queue once the delay has passed on the installed
//   clock; it cannot be cancelled (see DelayedCall for that).
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_loop.h"
#include "platform/dispatch/task.h"
#include "platform/foundation/export.h"

namespace corvella::platform {

class CORVELLA_EXPORT DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  enum class Kind { Main, Serial, Concurrent, Global };

  static DispatchQueue& main();
  static DispatchQueue& global(Qos qos = Qos::Default);
  static std::shared_ptr<DispatchQueue> makeSerial(std::string label, Qos qos = Qos::Default);
  static std::shared_ptr<DispatchQueue> makeConcurrent(std::string label, Qos qos = Qos::Default);

  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  void async(Task task);
  void sync(Task task);
  template <class F>
  std::invoke_result_t<F&> syncValue(F&& f);

  // Barrier blocks: on a concurrent queue they run alone; on a serial queue they are
  // plain blocks. On the main or a global queue a barrier is a programming error (fatal).
  void asyncBarrier(Task task);
  void syncBarrier(Task task);
  template <class F>
  std::invoke_result_t<F&> syncBarrierValue(F&& f);

  // Posts `task` to this queue after `delay` of the installed clock. Not cancellable.
  void after(Duration delay, Task task);

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }
  Qos qos() const { return qos_; }
  // True while the calling thread runs a block of this queue (also inside sync). On the
  // main queue: true on the main thread.
  bool isCurrent() const;

  struct Core;  // the scheduling state of a private queue

 private:
  DispatchQueue(Kind kind, std::string label, Qos qos);
  void submit(Task task, bool barrier);
  void runSync(Task task, bool barrier);
  template <class F>
  std::invoke_result_t<F&> valueOf(F&& f, bool barrier);

  Kind kind_;
  std::string label_;
  Qos qos_;
  std::unique_ptr<Core> core_;  // serial and concurrent queues only
};

template <class F>
std::invoke_result_t<F&> DispatchQueue::valueOf(F&& f, bool barrier) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    runSync([&f] { f(); }, barrier);
  } else {
    std::optional<R> result;
    runSync([&] { result.emplace(f()); }, barrier);
    return std::move(*result);
  }
}

template <class F>
std::invoke_result_t<F&> DispatchQueue::syncValue(F&& f) {
  return valueOf(std::forward<F>(f), false);
}

template <class F>
std::invoke_result_t<F&> DispatchQueue::syncBarrierValue(F&& f) {
  return valueOf(std::forward<F>(f), true);
}

}  // namespace corvella::platform
