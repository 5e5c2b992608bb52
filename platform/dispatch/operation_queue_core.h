#pragma once
// The shared state of an operation queue, which its operations reach while they run or
// end (operations hold it weakly).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/dispatch/operation.h"

namespace corvella::platform {

struct Operation::QueueLink {
  std::weak_ptr<OperationQueue::Core> core;
};

struct OperationQueue::Core : std::enable_shared_from_this<OperationQueue::Core> {
  std::mutex mutex;
  std::condition_variable allEnded;
  int maxConcurrent = kDefaultMaxConcurrent;
  Qos qos = Qos::Default;
  bool suspended = false;
  // Unfinished operations in the order they were added.
  std::vector<std::shared_ptr<Operation>> operations;
  std::unordered_set<const Operation*> started;

  // Starts ready operations while slots are free: the highest queue priority first, the
  // earliest added among equals.
  void pump();
  void operationEnded(const Operation* operation);
};

}  // namespace corvella::platform
