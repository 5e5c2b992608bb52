#pragma once
// The elastic worker pool behind the global and private dispatch queues.
//
// Blocks on the pool often block their thread (a synchronous fetch, a semaphore, a poll
// for a session token). A fixed pool would then starve the very work that ends those
// waits, so this pool starts another thread whenever work is queued and no thread is idle,
// up to a cap; threads that stay idle for a while exit.
//
// Queued work wakes the thread that went idle last: its caches and processor are the
// warmest, and the threads idle longest are the ones left to time out.
//
// A thread that ran a task first looks for more work for a short, bounded time before it
// sleeps: work queued while it looks needs no wake-up, which matters where waking a
// sleeping thread is slow (a virtual machine's idle processor).
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dispatch/spin_wait.h"
#include "platform/dispatch/task.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

class WorkerPool {
 public:
  static WorkerPool& instance();

  static constexpr int kDefaultMaxThreads = 64;
  // `spin`: how long a thread that ran a task looks for more before it sleeps (0: never).
  void configure(int maxThreads, std::chrono::milliseconds idleTimeout, std::chrono::microseconds spin,
                 SpinPause pause);
  int maxThreads() const;

  // Queues `task`; ready work of a higher class runs first, FIFO within a class.
  void submit(Qos qos, Task task);

  // Lets every thread finish its current task, joins them and drops the queued tasks.
  // The pool starts again on the next submit().
  void shutdown();

  std::size_t threadCount() const;
  // Threads looking for work before they sleep.
  std::size_t spinningThreadCount() const;
  // True when nothing is queued, every task that runs is blocked in a platform wait and
  // no outstanding work is announced.
  bool isQuiescent() const;

  // Announces work in flight outside the pool whose result will come back as queued work
  // (an HTTP transfer, for example), so that a test that settles waits for it. Release the
  // token only after the result has been queued.
  class OutstandingWork {
   public:
    OutstandingWork();
    ~OutstandingWork();
    OutstandingWork(OutstandingWork&& other) noexcept;
    OutstandingWork& operator=(OutstandingWork&& other) noexcept;
    OutstandingWork(const OutstandingWork&) = delete;
    OutstandingWork& operator=(const OutstandingWork&) = delete;
    // Ends the announcement now (also done by the destructor).
    void release();

   private:
    bool held_;
  };

  // Marks the calling pool thread as blocked for the scope's lifetime (no-op elsewhere).
  class BlockedScope {
   public:
    BlockedScope();
    ~BlockedScope();
    BlockedScope(const BlockedScope&) = delete;
    BlockedScope& operator=(const BlockedScope&) = delete;

   private:
    bool counted_;
  };

 private:
  // Where an idle thread waits to be handed work.
  struct IdleSlot {
    std::condition_variable wake;
    bool woken = false;
  };

  WorkerPool() = default;
  void workerLoop(std::list<std::thread>::iterator self);
  bool hasWorkLocked() const CORVELLA_REQUIRES(mutex_);
  Task popLocked() CORVELLA_REQUIRES(mutex_);
  void spawnLocked() CORVELLA_REQUIRES(mutex_);
  std::vector<std::thread> takeExitedLocked() CORVELLA_REQUIRES(mutex_);

  mutable Mutex mutex_;  // queues_, threads_, exited_, idle_, running_, spinning_ (and the atomics' changes)
  std::array<std::deque<Task>, 4> queues_ CORVELLA_GUARDED_BY(mutex_);  // by Qos
  // Changed under the lock; read without it by the threads looking for work.
  std::atomic<std::size_t> queued_{0};
  std::list<std::thread> threads_ CORVELLA_GUARDED_BY(mutex_);
  // Threads that left on idle timeout, to be joined.
  std::vector<std::thread> exited_ CORVELLA_GUARDED_BY(mutex_);
  // The thread idle the shortest last.
  std::vector<std::shared_ptr<IdleSlot>> idle_ CORVELLA_GUARDED_BY(mutex_);
  int running_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::size_t spinning_ CORVELLA_GUARDED_BY(mutex_) = 0;  // threads looking for work before they sleep
  std::atomic<int> blocked_{0};
  std::atomic<int> outstanding_{0};
  int maxThreads_ = kDefaultMaxThreads;
  std::chrono::milliseconds idleTimeout_{5000};
  std::chrono::microseconds spin_{0};
  SpinPause spinPause_ = SpinPause::Processor;
  // Changed under the lock; read without it by the threads looking for work.
  std::atomic<bool> stopping_{false};
  bool capReported_ = false;
};

}  // namespace corvella::platform
