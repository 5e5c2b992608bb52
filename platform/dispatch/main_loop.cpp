#include "platform/dispatch/main_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

MainLoop& MainLoop::instance() {
  // Never destroyed: pool threads may still post while the process exits.
  static MainLoop* loop = new MainLoop();
  return *loop;
}

MainLoop::MainLoop() : eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (eventFd_ < 0) fatal("MainLoop: cannot create its wakeup eventfd");
}

MainLoop::~MainLoop() {
  if (eventFd_ >= 0) ::close(eventFd_);
}

void MainLoop::bindToCurrentThread() { mainThread_.store(std::this_thread::get_id()); }

bool MainLoop::isMainThread() const { return mainThread_.load() == std::this_thread::get_id(); }

bool isMainThread() { return MainLoop::instance().isMainThread(); }

void MainLoop::requireMainThread(const char* what) const {
  if (isMainThread()) return;
  if (mainThread_.load() == std::thread::id{})
    fatal(std::string("MainLoop::") + what +
          " called before the SDK has a main thread: call corvella::platform::install() first, on the "
          "thread that runs the main loop");
  fatal(std::string("MainLoop::") + what + " called off the main thread");
}

void MainLoop::signalFdLocked() const {
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(eventFd_, &one, sizeof one);
}

void MainLoop::clearFdLocked() const {
  std::uint64_t count;
  [[maybe_unused]] auto read = ::read(eventFd_, &count, sizeof count);
}

void MainLoop::post(Task task) {
  {
    MutexLock lock(mutex_);
    if (tasks_.empty() && fdWatched_) signalFdLocked();
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

void MainLoop::run() {
  requireMainThread("run");
  for (;;) {
    {
      UniqueLock lock(mutex_);
      posted_.wait(lock.native(),
                   [this]() CORVELLA_REQUIRES(mutex_) { return stopRequested_ || !tasks_.empty(); });
      if (stopRequested_) {
        stopRequested_ = false;
        return;
      }
    }
    runOnce();
  }
}

void MainLoop::stop() {
  {
    MutexLock lock(mutex_);
    stopRequested_ = true;
  }
  posted_.notify_all();
}

int MainLoop::wakeupFd() const {
  MutexLock lock(mutex_);
  if (!fdWatched_) {
    fdWatched_ = true;
    if (!tasks_.empty()) signalFdLocked();
  }
  return eventFd_;
}

std::size_t MainLoop::runOnce() {
  requireMainThread("runOnce");
  std::deque<Task> turn;
  {
    MutexLock lock(mutex_);
    if (tasks_.empty()) return 0;
    turn.swap(tasks_);
    // The eventfd is cleared together with the queue, so it is readable exactly while
    // tasks are pending.
    if (fdWatched_) clearFdLocked();
  }
  std::size_t ran = 0;
  try {
    while (!turn.empty()) {
      Task task = std::move(turn.front());
      turn.pop_front();
      ++ran;
      task();
    }
  } catch (...) {
    // The rest of this turn goes back to the front of the queue, in order.
    MutexLock lock(mutex_);
    if (!turn.empty()) {
      if (tasks_.empty() && fdWatched_) signalFdLocked();
      std::move(tasks_.begin(), tasks_.end(), std::back_inserter(turn));
      tasks_.swap(turn);
    }
    throw;
  }
  return ran;
}

std::size_t MainLoop::drain(std::size_t maxTasks) {
  std::size_t ran = 0;
  while (ran < maxTasks && pending() > 0) ran += runOnce();
  return ran;
}

bool MainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
  requireMainThread("runUntil");
  auto deadline = std::chrono::steady_clock::now() + realTimeout;
  // The condition may be met by background work that posts nothing, so it is looked at
  // again every few milliseconds as well as after every turn.
  constexpr auto kRecheck = std::chrono::milliseconds(2);
  for (;;) {
    if (done()) return true;
    runOnce();
    if (done()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    UniqueLock lock(mutex_);
    posted_.wait_until(lock.native(), std::min(deadline, now + kRecheck),
                       [this]() CORVELLA_REQUIRES(mutex_) { return !tasks_.empty(); });
  }
}

std::size_t MainLoop::pending() const {
  MutexLock lock(mutex_);
  return tasks_.size();
}

void MainLoop::reset() {
  std::deque<Task> dropped;
  {
    MutexLock lock(mutex_);
    dropped.swap(tasks_);
    clearFdLocked();  // an application that watches it keeps watching the same descriptor
    stopRequested_ = false;
    mainThread_.store(std::thread::id{});
  }
  // `dropped` is destroyed outside the lock: a task's captures may post again.
}

}  // namespace corvella::platform
