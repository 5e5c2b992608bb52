#pragma once
// The base of the map view kit's shared objects whose properties any thread may read and
// write: every field is read and written under the object's one mutex.
#include <mutex>
#include <utility>

#include "platform/foundation/export.h"

namespace corvella::platform {

class CORVELLA_EXPORT GuardedFields {
 protected:
  GuardedFields() = default;
  ~GuardedFields() = default;

  template <class T>
  T locked(const T& field) const {
    std::lock_guard lock(mutex_);
    return field;
  }
  template <class T, class V>
  void store(T& field, V&& value) {
    std::lock_guard lock(mutex_);
    field = std::forward<V>(value);
  }

 private:
  mutable std::mutex mutex_;
};

}  // namespace corvella::platform
