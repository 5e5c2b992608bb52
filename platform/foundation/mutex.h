#pragma once
// The SDK's mutexes and their locks: the standard ones, annotated for clang's
// thread-safety analysis (platform/foundation/thread_annotations.h), which the standard
// library's are not.
//   Mutex / MutexLock  a mutex and the lock held for a scope
//   UniqueLock         a lock that can be given back and taken again within its
//                      scope, and that a std::condition_variable waits on
#include <mutex>

#include "platform/foundation/thread_annotations.h"

namespace corvella::platform {

class CORVELLA_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() CORVELLA_ACQUIRE() { mutex_.lock(); }
  void unlock() CORVELLA_RELEASE() { mutex_.unlock(); }
  bool try_lock() CORVELLA_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class UniqueLock;
  std::mutex mutex_;
};

class CORVELLA_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) CORVELLA_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  // Takes over a mutex the caller already holds (after a successful try_lock()).
  MutexLock(Mutex& mutex, std::adopt_lock_t) CORVELLA_REQUIRES(mutex) : mutex_(mutex) {}
  ~MutexLock() CORVELLA_RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

class CORVELLA_SCOPED_CAPABILITY UniqueLock {
 public:
  explicit UniqueLock(Mutex& mutex) CORVELLA_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~UniqueLock() CORVELLA_RELEASE() {}
  UniqueLock(const UniqueLock&) = delete;
  UniqueLock& operator=(const UniqueLock&) = delete;

  void lock() CORVELLA_ACQUIRE() { lock_.lock(); }
  void unlock() CORVELLA_RELEASE() { lock_.unlock(); }

  // The standard lock, for std::condition_variable's waits (and Clock's), which give the
  // mutex back held. A predicate that reads guarded members says so:
  //   changed_.wait(lock.native(), [&]() CORVELLA_REQUIRES(mutex_) { return done_; });
  std::unique_lock<std::mutex>& native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace corvella::platform
