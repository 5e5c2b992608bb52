#pragma once
// The shared state of an operation queue, which its operations reach while they run or
// end (operations hold it weakly).
#include <condition_variable>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/dispatch/operation.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

struct Operation::QueueLink {
  std::weak_ptr<OperationQueue::Core> core;
};

struct OperationQueue::Core : std::enable_shared_from_this<OperationQueue::Core> {
  Mutex mutex;  // the fields below
  std::condition_variable allEnded;
  int maxConcurrent CORVELLA_GUARDED_BY(mutex) = kDefaultMaxConcurrent;
  Qos qos CORVELLA_GUARDED_BY(mutex) = Qos::Default;
  bool suspended CORVELLA_GUARDED_BY(mutex) = false;
  // Unfinished operations in the order they were added.
  std::vector<std::shared_ptr<Operation>> operations CORVELLA_GUARDED_BY(mutex);
  std::unordered_set<const Operation*> started CORVELLA_GUARDED_BY(mutex);

  // Starts ready operations while slots are free: the highest queue priority first, the
  // earliest added among equals.
  void pump();
  void operationEnded(const Operation* operation);
};

}  // namespace corvella::platform
