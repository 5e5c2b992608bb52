#pragma once
// The main thread's queue.
//
// The application owns the main thread: the thread that installs the platform becomes
// "the main thread", and nothing runs there unless its owner pumps the loop, either with
// run() or by watching wakeupFd() in its own event loop and calling runOnce() when it is
// readable. Tests pump with drain() and runUntil().
//
// Posting never runs the task inline, also not when posting from the main thread: the
// task runs on a later turn. Tasks run in the order they were posted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <thread>

#include "platform/dispatch/task.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

class CORVELLA_EXPORT MainLoop {
 public:
  static MainLoop& instance();

  // Makes the calling thread the main thread.
  void bindToCurrentThread();
  bool isMainThread() const;

  // Queues `task` for a later turn (FIFO). Thread-safe.
  void post(Task task);

  // Application side: pumps until stop() is called. Must run on the main thread.
  void run();
  void stop();
  // An eventfd that is readable while tasks are pending. The loop keeps it so from the
  // first call on, across platform shutdowns too: a loop nobody watches spares every post
  // and turn the system calls.
  int wakeupFd() const;

  // One turn: runs the tasks queued before the call (not those they post). Returns the
  // number run. Must run on the main thread. A task that throws ends the turn; the tasks
  // after it stay queued and the exception reaches the caller.
  std::size_t runOnce();
  // Turns until nothing is pending (tasks posted by tasks included) or `maxTasks` ran.
  std::size_t drain(std::size_t maxTasks = 1'000'000);
  // Pumps until done() holds (checked between tasks) or `realTimeout` of real time passed.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout);
  std::size_t pending() const;

  // Drops every pending task and unbinds the main thread (platform shutdown).
  void reset();

  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

 private:
  MainLoop();
  ~MainLoop();
  void requireMainThread(const char* what) const;
  void signalFdLocked() const CORVELLA_REQUIRES(mutex_);
  void clearFdLocked() const CORVELLA_REQUIRES(mutex_);

  mutable Mutex mutex_;  // tasks_, stopRequested_, fdWatched_
  std::condition_variable posted_;
  std::deque<Task> tasks_ CORVELLA_GUARDED_BY(mutex_);
  std::atomic<std::thread::id> mainThread_{};
  bool stopRequested_ CORVELLA_GUARDED_BY(mutex_) = false;
  int eventFd_ = -1;
  mutable bool fdWatched_ CORVELLA_GUARDED_BY(mutex_) = false;  // wakeupFd() was asked for
};

// True on the thread bound as the main thread.
CORVELLA_EXPORT bool isMainThread();

}  // namespace corvella::platform
