#pragma once
// A value that several threads read and write: every read gives a copy and every write
// replaces the value, each under the value's own lock. Values that must change together
// are kept as one Guarded struct and changed in one update().
#include <utility>

#include "platform/foundation/mutex.h"

namespace corvella::platform {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  T get() const {
    MutexLock lock(mutex_);
    return value_;
  }

  void set(T value) {
    {
      MutexLock lock(mutex_);
      std::swap(value_, value);
    }
    // The previous value is released here, outside the lock.
  }

  // Calls `f` with the value under the lock and gives back a copy of what it returns.
  // `f` must not use this Guarded again.
  template <class F>
  auto update(F&& f) {
    MutexLock lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  template <class F>
  auto read(F&& f) const {
    MutexLock lock(mutex_);
    return std::forward<F>(f)(std::as_const(value_));
  }

 private:
  mutable Mutex mutex_;  // value_
  T value_ CORVELLA_GUARDED_BY(mutex_){};
};

}  // namespace corvella::platform
