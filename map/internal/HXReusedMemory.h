#pragma once
// Working memory that the map's redraw stages keep from one redraw to the next: a redraw
// of thousands of records would otherwise allocate its lists and indexes anew, and wait
// for fresh pages, every time. One user at a time borrows the kept memory; a user that
// finds it lent out works in memory of its own.
#include <mutex>

#include "platform/foundation/mutex.h"
#include "platform/foundation/thread_annotations.h"

namespace corvella {

template <class Memory>
class HXReusedMemory {
 public:
  class Borrowed {
   public:
    explicit Borrowed(HXReusedMemory& kept)
        : lock_(kept.mutex_, std::try_to_lock), memory_(lock_.owns_lock() ? kept.memory_ : own_) {}
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

    Memory& operator*() { return memory_; }
    Memory* operator->() { return &memory_; }

   private:
    std::unique_lock<platform::Mutex> lock_;
    Memory own_;
    Memory& memory_;
  };

 private:
  platform::Mutex mutex_;
  Memory memory_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
