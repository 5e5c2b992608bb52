#pragma once
// Installing and shutting down the platform runtime.
//
// install() runs once on the thread that becomes the main thread, before the SDK is first
// used. Each service keeps its own configure/reset functions; install() hands every
// service its part of the configuration and shutdown() resets them all, so that a test
// can install a fresh platform per case.
#include <chrono>
#include <memory>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/spin_wait.h"
#include "platform/foundation/export.h"

namespace corvella::platform {

struct CORVELLA_EXPORT PlatformConfig {
  // The clock of every delay, timer and timed wait; empty: a SystemClock.
  std::shared_ptr<Clock> clock;
  // Upper bound of the worker pool behind the global and private queues.
  int maxPoolThreads = 64;
  // Real time an idle pool thread waits for work before it exits.
  std::chrono::milliseconds poolIdleTimeout{5000};
  // Real time a pool thread that ran a task looks for more before it sleeps (0: it sleeps
  // at once), and how it pauses between looks.
  std::chrono::microseconds poolSpin{100};
  SpinPause poolSpinPause = SpinPause::Processor;
};

// Binds the main loop to the calling thread and configures every service.
CORVELLA_EXPORT void install(PlatformConfig config = {});
// Stops the timers and the pool (waiting for running blocks), drops pending work, unbinds
// the main thread and resets every service.
CORVELLA_EXPORT void shutdown();

}  // namespace corvella::platform
