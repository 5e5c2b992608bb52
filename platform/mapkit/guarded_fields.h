#pragma once
// The base of the map view kit's shared objects whose properties any thread may read and
// write: every field is read and written under the object's one mutex.
#include <utility>

#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/thread_annotations.h"

namespace corvella::platform {

class CORVELLA_EXPORT GuardedFields {
 protected:
  GuardedFields() = default;
  ~GuardedFields() = default;

  template <class T>
  T locked(const T& field) const {
    MutexLock lock(mutex_);
    return field;
  }
  template <class T, class V>
  void store(T& field, V&& value) {
    MutexLock lock(mutex_);
    field = std::forward<V>(value);
  }
  // The mutex itself, for reading several fields under one lock.
  Mutex& guardedFieldsMutex() const CORVELLA_RETURN_CAPABILITY(mutex_) { return mutex_; }

 private:
  mutable Mutex mutex_;  // every field of the derived object (through locked() and store())
};

}  // namespace corvella::platform
