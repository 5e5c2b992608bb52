#include "platform/dispatch/timer_queue.h"

#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

TimerQueue& TimerQueue::instance() {
  // Never destroyed: pool threads may still schedule while the process exits.
  static TimerQueue* queue = new TimerQueue();
  return *queue;
}

TimerQueue::Id TimerQueue::schedule(MonoTime deadline, std::shared_ptr<DispatchQueue> target, Task task) {
  UniqueLock lock(mutex_);
  Id id = nextId_++;
  if (ManualClock* manual = manualClock(); manual && deadline <= manual->monotonicNow()) {
    // Already due, and a manual clock moves only in advance(): fire it now.
    lock.unlock();
    if (target) {
      target->async(std::move(task));
    } else {
      task();
    }
    return id;
  }
  bool earliest = entries_.empty() || Key{deadline, id} < entries_.begin()->first;
  entries_.emplace(Key{deadline, id}, Entry{std::move(target), std::move(task)});
  deadlines_.emplace(id, deadline);
  if (manualClock() == nullptr) {
    startThreadLocked();
    if (earliest) changed_.notify_all();
  }
  return id;
}

bool TimerQueue::cancel(Id id) {
  Entry removed;
  {
    MutexLock lock(mutex_);
    auto it = deadlines_.find(id);
    if (it == deadlines_.end()) return false;
    auto entry = entries_.find(Key{it->second, id});
    removed = std::move(entry->second);
    entries_.erase(entry);
    deadlines_.erase(it);
  }
  return true;  // `removed` (and what its task holds) goes outside the lock
}

std::optional<MonoTime> TimerQueue::nextDeadline() const {
  MutexLock lock(mutex_);
  if (entries_.empty()) return std::nullopt;
  return entries_.begin()->first.first;
}

void TimerQueue::fireDue(MonoTime now) {
  // One at a time, so that a timer scheduled by a firing one for the same instant still
  // comes after every timer that was already due.
  for (;;) {
    Entry entry;
    {
      MutexLock lock(mutex_);
      if (entries_.empty() || entries_.begin()->first.first > now) return;
      auto first = entries_.begin();
      deadlines_.erase(first->first.second);
      entry = std::move(first->second);
      entries_.erase(first);
    }
    if (entry.target) {
      entry.target->async(std::move(entry.task));
    } else {
      entry.task();
    }
  }
}

void TimerQueue::startThreadLocked() {
  if (thread_.joinable()) return;
  stopThread_ = false;
  thread_ = std::thread([this] { threadLoop(); });
}

void TimerQueue::threadLoop() {
  UniqueLock lock(mutex_);
  while (!stopThread_) {
    if (entries_.empty()) {
      changed_.wait(lock.native());
      continue;
    }
    MonoTime deadline = entries_.begin()->first.first;
    if (clock().monotonicNow() < deadline) {
      // The timer thread runs only under a SystemClock, whose monotonic time is steady_clock.
      changed_.wait_until(lock.native(), deadline);
      continue;
    }
    lock.unlock();
    fireDue(clock().monotonicNow());
    lock.lock();
  }
}

void TimerQueue::reset() {
  std::thread thread;
  std::map<Key, Entry> dropped;
  {
    MutexLock lock(mutex_);
    stopThread_ = true;
    thread.swap(thread_);
  }
  changed_.notify_all();
  if (thread.joinable()) thread.join();
  MutexLock lock(mutex_);
  dropped.swap(entries_);
  deadlines_.clear();
  stopThread_ = false;
  // Dropped tasks are destroyed after the lock is released (reverse declaration order).
}

}  // namespace corvella::platform
