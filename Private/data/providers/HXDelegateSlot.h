#pragma once
// A provider's weakly held delegate, set from the application's thread and read where a
// result is delivered.
#include <memory>
#include <mutex>

namespace corvella {

template <class Delegate>
class HXDelegateSlot {
 public:
  // The delegate while it lives; none otherwise.
  std::shared_ptr<Delegate> get() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
  }
  void set(std::weak_ptr<Delegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<Delegate> delegate_;
};

}  // namespace corvella
