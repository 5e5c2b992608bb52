#pragma once
// A provider's weakly held delegate, set from the application's thread and read where a
// result is delivered.
#include <memory>

#include "platform/foundation/mutex.h"

namespace corvella {

template <class Delegate>
class HXDelegateSlot {
 public:
  // The delegate while it lives; none otherwise.
  std::shared_ptr<Delegate> get() const {
    platform::MutexLock lock(mutex_);
    return delegate_.lock();
  }
  void set(std::weak_ptr<Delegate> delegate) {
    platform::MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
  }

 private:
  mutable platform::Mutex mutex_;  // delegate_
  std::weak_ptr<Delegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
