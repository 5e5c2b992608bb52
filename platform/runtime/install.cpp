/*
 * Applies a PlatformConfig to the process-wide timer queue, clock, worker pool and main loop, and
 * puts their defaults back on shutdown. The thread that calls install() becomes the main thread.
 */
#include "platform/runtime/install.h"

#include "platform/dispatch/main_loop.h"
#include "platform/dispatch/timer_queue.h"
#include "platform/dispatch/worker_pool.h"

namespace corvella::platform {

void install(PlatformConfig config) {
  // Timers armed against a previous clock would never line up with the new one.
  TimerQueue::instance().reset();
  setClock(config.clock ? config.clock : std::make_shared<SystemClock>());
  WorkerPool::instance().configure(config.maxPoolThreads, config.poolIdleTimeout, config.poolSpin,
                                   config.poolSpinPause);
  MainLoop::instance().bindToCurrentThread();
}

void shutdown() {
  TimerQueue::instance().reset();
  // The pool stops while the main loop and clock are still set, because blocks may be running
  // until it has finished.
  WorkerPool::instance().shutdown();
  MainLoop::instance().reset();
  const PlatformConfig defaults;
  WorkerPool::instance().configure(defaults.maxPoolThreads, defaults.poolIdleTimeout, defaults.poolSpin,
                                   defaults.poolSpinPause);
  setClock(nullptr);
}

}  // namespace corvella::platform
