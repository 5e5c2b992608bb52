/*
 * Drives a cache task through its life, with setStatus as the one place where the status changes
 * and its side effects follow. setScheduler makes the task Waiting, the queue then calls start and
 * main, which lead to Executing and executeWork, and a block posted to the main queue ends it.
 * completeOperation and cancelOperation record the timings and bring the platform operation's view
 * into line with the status. Fields are read and written under mutex_, while listeners, subclass
 * work and the calls into the platform operation run with it released.
 */
#include "Private/data/datasets/HXDataSetCacheTask.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Private/data/datasets/HXDataSetCacheWorkScheduler.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"

namespace corvella {

namespace {

using Status = HXDataSetCacheTaskStatus;

// The absolute value keeps a span positive when the wall clock is set back between the two
// readings: from 10.0 s to 9.5 s gives 0.5.
double secondsBetween(platform::WallTime from, platform::WallTime to) {
  return std::abs(std::chrono::duration<double>(to - from).count());
}

// A time in milliseconds with one decimal and "mS", right-aligned in seven places.
std::string milliseconds(double seconds) {
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, seconds * 1000.0, std::chars_format::fixed, 1).ptr;
  std::string text(digits, end);
  text += "mS";
  // 0.0123 s gives "12.3mS", six characters, so one blank goes in front; 1.5 s gives "1500.0mS",
  // which is already longer and stays whole.
  if (text.size() < 7) text.insert(0, 7 - text.size(), ' ');
  return text;
}

}  // namespace

HXDataSetCacheTask::HXDataSetCacheTask() = default;

// hasOwner_ records that an owner was given, which owner_ alone cannot tell once that object has
// gone.
HXDataSetCacheTask::HXDataSetCacheTask(const std::shared_ptr<void>& owner)
    : hasOwner_(owner != nullptr), owner_(owner), priority_(2) {}

// Ended statuses never appear here as `from`, so nothing leads out of them: Finished to Cancelled
// is refused. Moving to the current status is refused too, which makes a repeated call harmless.
bool HXDataSetCacheTask::canMove(Status from, Status to) {
  switch (to) {
    case Status::Waiting:
      return from == Status::Pending;
    case Status::Executing:
      return from == Status::Waiting;
    case Status::Cancelled:
      return from == Status::Pending || from == Status::Waiting || from == Status::Executing;
    case Status::Finished:
    case Status::Failed:
      return from == Status::Executing;
    case Status::Pending:
      return false;
  }
  return false;
}

void HXDataSetCacheTask::setStatus(Status status) {
  {
    platform::MutexLock lock(mutex_);
    // The check and the store share one lock. When a cancel and a finish race on two threads, the
    // first one wins and the second returns here, before any side effect or listener call.
    if (!canMove(status_, status)) return;
    status_ = status;
    const auto now = platform::clock().wallNow();
    if (status == Status::Waiting) tQueue_ = now;
    if (status == Status::Executing) {
      tStart_ = now;
      // Queued at 10.0 s and started at 12.5 s gives 2.5. Executing can only follow Waiting, so
      // tQueue_ has been set by now.
      waitingTime_ = tQueue_ ? secondsBetween(*tQueue_, now) : 0;
    }
  }
  // The lock is released before this point because the steps below, and listeners that query the
  // task, take the mutex again through getters such as priority() and status().
  switch (status) {
    case Status::Pending:
      break;
    case Status::Waiting:
      configurePriorityAndQualityOfService();
      break;
    case Status::Executing: {
      // The platform operation has its own cancelled flag beside status_. When it is already set,
      // the task turns to Cancelled before the listener hears of a start.
      if (isCancelled()) {
        setStatus(Status::Cancelled);
        return;
      }
      if (auto listener = delegate()) listener->workItemStarted(*this);
      {
        platform::MutexLock lock(mutex_);
        // The listener, or another thread, may have cancelled the task since the status was
        // stored. cancelOperation has then found executing_ false and will not run again, so
        // setting the flag now would leave it set for good.
        if (status_ != Status::Executing) return;  // cancelled meanwhile
        executing_ = true;
      }
      stateDidChange();
      executeWork();
      break;
    }
    case Status::Cancelled:
      cancelOperation();
      // Comes after cancelOperation, so a listener that reads the duration gets the final value.
      if (auto listener = delegate()) listener->workItem(*this, status);
      break;
    case Status::Finished:
    case Status::Failed:
      completeOperation();
      if (auto listener = delegate()) listener->workItem(*this, status);
      break;
  }
}

HXDataSetCacheTaskStatus HXDataSetCacheTask::status() const {
  platform::MutexLock lock(mutex_);
  return status_;
}

void HXDataSetCacheTask::start() {
  // A task cancelled while it waited in the queue stops here and never reaches main().
  if (status() != Status::Waiting) return;
  Operation::start();
}

// Returning from main() does not end the task: isFinished() stays false until the status reaches
// an end, which may happen later on another thread.
void HXDataSetCacheTask::main() { setStatus(Status::Executing); }

void HXDataSetCacheTask::cancel() { setStatus(Status::Cancelled); }

bool HXDataSetCacheTask::isFinished() const {
  // A task cancelled before it was executing never gets finished_ set. Counting the cancelled flag
  // as finished lets the queue and dependent tasks move on.
  if (isCancelled()) return true;
  platform::MutexLock lock(mutex_);
  return finished_;
}

bool HXDataSetCacheTask::isExecuting() const {
  platform::MutexLock lock(mutex_);
  return executing_;
}

void HXDataSetCacheTask::executeWork() {
  // The posted block holds a shared pointer, so the task outlives the wait for the main thread.
  // This needs the task to be owned by a shared_ptr.
  auto self = std::static_pointer_cast<HXDataSetCacheTask>(shared_from_this());
  platform::DispatchQueue::main().async([self] {
    // The task may have been cancelled between posting and running; it then keeps that status.
    if (self->status() == Status::Executing) self->setStatus(Status::Finished);
  });
}

void HXDataSetCacheTask::completeOperation() {
  {
    platform::MutexLock lock(mutex_);
    if (tStart_) duration_ = secondsBetween(*tStart_, platform::clock().wallNow());
    executing_ = false;
    finished_ = true;
  }
  // Called after the unlock, since isFinished() and isExecuting() lock the same mutex.
  finish();
}

// Runs once status_ is already Cancelled, so if cancelWork() makes the work report an end,
// setStatus refuses it. A task that never started has no tStart_ and keeps duration 0.
void HXDataSetCacheTask::cancelOperation() {
  cancelWork();
  {
    platform::MutexLock lock(mutex_);
    if (tStart_) duration_ = secondsBetween(*tStart_, platform::clock().wallNow());
    if (executing_) {
      executing_ = false;
      finished_ = true;
    }
  }
  // The base version must be named: the override would go back to setStatus, which refuses a
  // second Cancelled, and the operation's own flag would stay unset.
  Operation::cancel();
}

// Called when the task becomes Waiting, so priority and current-data-set flag should be set before
// it is given to a scheduler; their setters do not call this.
void HXDataSetCacheTask::configurePriorityAndQualityOfService() {
  const unsigned p = priority();
  // Priorities 0, 1, 2 and 3 become -8, -4, 0 and 4, and larger ones become 0. The cast to int
  // comes first because unsigned arithmetic would wrap below zero.
  const int queuePriority = p < 4 ? 4 * static_cast<int>(p) - 8 : 0;
  setQueuePriority(static_cast<platform::QueuePriority>(queuePriority));
  setQualityOfService(isCurrentDataSet() ? platform::Qos::UserInitiated : platform::Qos::Background);
}

// Appends to what the caller's list already holds; the visited list is new for each call.
void HXDataSetCacheTask::accumulateErrorsIntoArray(std::vector<HXError>& errors) const {
  std::vector<const HXDataSetCacheTask*> visited;
  accumulate(errors, visited);
}

void HXDataSetCacheTask::accumulate(std::vector<HXError>& errors,
                                    std::vector<const HXDataSetCacheTask*>& visited) const {
  // If A depends on B and C, and both depend on D, the order is A, B, D, C, and D's error is added
  // once.
  if (std::find(visited.begin(), visited.end(), this) != visited.end()) return;
  visited.push_back(this);
  if (auto own = error()) errors.push_back(*own);
  for (const auto& dependency : dependencies()) {
    // A dependency that is no cache task has no error to read and is passed over, along with
    // whatever it depends on.
    if (auto task = std::dynamic_pointer_cast<HXDataSetCacheTask>(dependency))
      task->accumulate(errors, visited);
  }
}

std::vector<HXError> HXDataSetCacheTask::accumulateErrors() const {
  std::vector<HXError> errors;
  accumulateErrorsIntoArray(errors);
  return errors;
}

std::string HXDataSetCacheTask::debugStatus() const {
  Status current;
  double took, waited;
  {
    // The three values are copied under one lock so that the text describes a single moment.
    platform::MutexLock lock(mutex_);
    current = status_;
    took = duration_;
    waited = waitingTime_;
  }
  switch (current) {
    case Status::Pending:
      return "Pending";
    case Status::Waiting:
      // The nine blanks stand where ended tasks show a seven-character duration and ", ", which
      // keeps the wait column aligned.
      return "Waiting   (         " + milliseconds(waited) + " wait)";
    case Status::Executing:
      return "Executing (         " + milliseconds(waited) + " wait)";
    case Status::Cancelled:
      return "Cancelled (" + milliseconds(took) + ", " + milliseconds(waited) + " wait)";
    case Status::Finished:
      return "Finished  (" + milliseconds(took) + ", " + milliseconds(waited) + " wait)";
    case Status::Failed:
      return "Failed    (" + milliseconds(took) + ", " + milliseconds(waited) + " wait)";
  }
  return "Pending";
}

std::string HXDataSetCacheTask::debugDescriptionWithIndent(const std::string& indent) const {
  std::string text = indent + "<" + className() + ": " + name() + ", prio=" + std::to_string(priority()) +
                     ", " + debugStatus() + ">";
  // No visited list is kept here, so a dependency shared by two tasks is printed below each of
  // them.
  for (const auto& dependency : dependencies()) {
    auto task = std::dynamic_pointer_cast<HXDataSetCacheTask>(dependency);
    text += "\n" + (task ? task->debugDescriptionWithIndent(indent + "  ")
                         : indent + "  <" + dependency->name() + ">");
  }
  return text;
}

std::string HXDataSetCacheTask::debugDescription() const { return debugDescriptionWithIndent(""); }

bool HXDataSetCacheTask::setScheduler(const std::shared_ptr<HXDataSetCacheWorkScheduler>& scheduler) {
  {
    platform::MutexLock lock(mutex_);
    // A flag rather than scheduler_ decides, because the weak pointer empties when the scheduler
    // goes while the task must still count as taken. Testing and setting under one lock gives true
    // to one caller only.
    if (hasScheduler_ || !scheduler) return false;
    hasScheduler_ = true;
    scheduler_ = scheduler;
  }
  // For a task cancelled while Pending this move is refused, yet the result is still true; the
  // scheduler therefore checks for an end before queueing.
  setStatus(Status::Waiting);
  return true;
}

std::shared_ptr<HXDataSetCacheWorkScheduler> HXDataSetCacheTask::scheduler() const {
  platform::MutexLock lock(mutex_);
  return scheduler_.lock();
}

std::shared_ptr<void> HXDataSetCacheTask::owner() const {
  platform::MutexLock lock(mutex_);
  return owner_.lock();
}

bool HXDataSetCacheTask::isOwnedBy(const std::shared_ptr<void>& object) const {
  platform::MutexLock lock(mutex_);
  // Two pointers of which neither orders before the other share one control block. The test needs
  // no live owner, and a new object at a reused address does not match.
  return hasOwner_ && object && !owner_.owner_before(object) && !object.owner_before(owner_);
}

unsigned HXDataSetCacheTask::priority() const {
  platform::MutexLock lock(mutex_);
  return priority_;
}

void HXDataSetCacheTask::setPriority(unsigned priority) {
  platform::MutexLock lock(mutex_);
  priority_ = priority;
}

bool HXDataSetCacheTask::isCurrentDataSet() const {
  platform::MutexLock lock(mutex_);
  return isCurrentDataSet_;
}

void HXDataSetCacheTask::setIsCurrentDataSet(bool current) {
  platform::MutexLock lock(mutex_);
  isCurrentDataSet_ = current;
}

std::optional<HXError> HXDataSetCacheTask::error() const {
  platform::MutexLock lock(mutex_);
  return error_;
}

void HXDataSetCacheTask::setError(std::optional<HXError> error) {
  platform::MutexLock lock(mutex_);
  error_ = std::move(error);
}

void HXDataSetCacheTask::setErrorIfNone(HXError error) {
  platform::MutexLock lock(mutex_);
  if (!error_) error_ = std::move(error);
}

double HXDataSetCacheTask::duration() const {
  platform::MutexLock lock(mutex_);
  return duration_;
}

double HXDataSetCacheTask::waitingTime() const {
  platform::MutexLock lock(mutex_);
  return waitingTime_;
}

std::optional<HXDataSetCacheTask::Date> HXDataSetCacheTask::tQueue() const {
  platform::MutexLock lock(mutex_);
  return tQueue_;
}

std::optional<HXDataSetCacheTask::Date> HXDataSetCacheTask::tStart() const {
  platform::MutexLock lock(mutex_);
  return tStart_;
}

std::shared_ptr<HXDataSetCacheTaskDelegate> HXDataSetCacheTask::delegate() const {
  platform::MutexLock lock(mutex_);
  return delegate_.lock();
}

void HXDataSetCacheTask::setDelegate(std::weak_ptr<HXDataSetCacheTaskDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

}  // namespace corvella
