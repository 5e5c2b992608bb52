#include "platform/dispatch/worker_pool.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {
namespace {
thread_local bool tlsIsPoolThread = false;
}

WorkerPool& WorkerPool::instance() {
  // Never destroyed: its threads may still run while the process exits.
  static WorkerPool* pool = new WorkerPool();
  return *pool;
}

void WorkerPool::configure(int maxThreads, std::chrono::milliseconds idleTimeout,
                           std::chrono::microseconds spin, SpinPause pause) {
  MutexLock lock(mutex_);
  maxThreads_ = maxThreads > 0 ? maxThreads : kDefaultMaxThreads;
  idleTimeout_ = idleTimeout;
  spin_ = std::max(spin, std::chrono::microseconds(0));
  spinPause_ = pause;
  capReported_ = false;
}

int WorkerPool::maxThreads() const {
  MutexLock lock(mutex_);
  return maxThreads_;
}

void WorkerPool::submit(Qos qos, Task task) {
  std::vector<std::thread> exited;
  std::shared_ptr<IdleSlot> woken;
  {
    MutexLock lock(mutex_);
    // While shutting down the task is queued but no thread starts: shutdown() drops it with
    // the rest, outside the lock, as destroying a task may itself submit work.
    queues_[static_cast<std::size_t>(qos)].push_back(std::move(task));
    ++queued_;
    if (!stopping_) {
      if (queued_ <= spinning_) {
        // A thread looking for work takes it.
      } else if (!idle_.empty()) {
        woken = std::move(idle_.back());
        idle_.pop_back();
        woken->woken = true;
      } else if (static_cast<int>(threads_.size()) < maxThreads_) {
        spawnLocked();
      } else if (!capReported_) {
        capReported_ = true;
        devLog("Worker pool reached its limit of " + std::to_string(maxThreads_) +
                   " threads; queued work waits for a free thread",
               LogLevel::Warning);
      }
    }
    exited = takeExitedLocked();
  }
  if (woken) woken->wake.notify_one();
  for (auto& t : exited) t.join();
}

void WorkerPool::spawnLocked() {
  threads_.emplace_back();
  auto self = std::prev(threads_.end());
  *self = std::thread([this, self] { workerLoop(self); });
}

std::vector<std::thread> WorkerPool::takeExitedLocked() {
  std::vector<std::thread> out;
  out.swap(exited_);
  return out;
}

bool WorkerPool::hasWorkLocked() const { return queued_ > 0; }

Task WorkerPool::popLocked() {
  for (auto it = queues_.rbegin(); it != queues_.rend(); ++it) {
    if (!it->empty()) {
      Task task = std::move(it->front());
      it->pop_front();
      --queued_;
      return task;
    }
  }
  return {};
}

void WorkerPool::workerLoop(std::list<std::thread>::iterator self) {
  tlsIsPoolThread = true;
  const auto slot = std::make_shared<IdleSlot>();
  UniqueLock lock(mutex_);
  bool looked = false;  // for work since the last task, before sleeping
  for (;;) {
    if (stopping_) return;  // shutdown() joins every thread still in threads_
    if (hasWorkLocked()) {
      Task task = popLocked();
      ++running_;
      lock.unlock();
      try {
        task();
      } catch (const std::exception& e) {
        devLog(std::string("Uncaught exception in a queued block: ") + e.what(), LogLevel::Error);
      } catch (...) {
        devLog("Uncaught exception in a queued block", LogLevel::Error);
      }
      task = nullptr;  // captured state goes before the thread counts as free
      lock.lock();
      --running_;
      looked = false;
      continue;
    }
    if (!looked && spin_.count() > 0) {
      // Counted as looking, this thread is handed the next task without a wake-up; the
      // queue is looked at again under the lock before it sleeps.
      looked = true;
      ++spinning_;
      const auto spin = spin_;
      const auto pause = spinPause_;
      lock.unlock();
      spinUntil(
          [this] {
            return queued_.load(std::memory_order_relaxed) > 0 || stopping_.load(std::memory_order_relaxed);
          },
          spin, pause);
      lock.lock();
      --spinning_;
      continue;
    }
    slot->woken = false;
    idle_.push_back(slot);
    const bool woke =
        slot->wake.wait_for(lock.native(), idleTimeout_,
                            [this, &slot]() CORVELLA_REQUIRES(mutex_) { return stopping_ || slot->woken; });
    // Not handed work (a timeout, or the shutdown): no longer idle.
    if (!slot->woken) std::erase(idle_, slot);
    if (!woke) {
      // Idle for long enough: leave, and let a later submit() or shutdown() join us.
      exited_.push_back(std::move(*self));
      threads_.erase(self);
      return;
    }
  }
}

void WorkerPool::shutdown() {
  std::list<std::thread> threads;
  std::vector<std::thread> exited;
  std::array<std::deque<Task>, 4> dropped;
  std::vector<std::shared_ptr<IdleSlot>> idle;
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    idle = idle_;
  }
  for (const auto& slot : idle) slot->wake.notify_one();
  {
    // Threads may still leave on their own while we wait; join them in rounds.
    UniqueLock lock(mutex_);
    threads.swap(threads_);
    exited = takeExitedLocked();
  }
  for (auto& t : threads) t.join();
  for (auto& t : exited) t.join();
  {
    MutexLock lock(mutex_);
    exited = takeExitedLocked();
    dropped.swap(queues_);
    queued_ = 0;
    stopping_ = false;
    capReported_ = false;
  }
  for (auto& t : exited) t.join();
  // `dropped` goes out of scope here, outside the lock: destroying a task may submit work.
}

std::size_t WorkerPool::threadCount() const {
  MutexLock lock(mutex_);
  return threads_.size();
}

std::size_t WorkerPool::spinningThreadCount() const {
  MutexLock lock(mutex_);
  return spinning_;
}

bool WorkerPool::isQuiescent() const {
  MutexLock lock(mutex_);
  return queued_ == 0 && running_ == blocked_.load() && outstanding_.load() == 0;
}

WorkerPool::OutstandingWork::OutstandingWork() : held_(true) { ++instance().outstanding_; }

WorkerPool::OutstandingWork::~OutstandingWork() { release(); }

WorkerPool::OutstandingWork::OutstandingWork(OutstandingWork&& other) noexcept : held_(other.held_) {
  other.held_ = false;
}

WorkerPool::OutstandingWork& WorkerPool::OutstandingWork::operator=(OutstandingWork&& other) noexcept {
  if (this != &other) {
    release();
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

void WorkerPool::OutstandingWork::release() {
  if (held_) --instance().outstanding_;
  held_ = false;
}

WorkerPool::BlockedScope::BlockedScope() : counted_(tlsIsPoolThread) {
  if (counted_) ++instance().blocked_;
}

WorkerPool::BlockedScope::~BlockedScope() {
  if (counted_) --instance().blocked_;
}

}  // namespace corvella::platform
