#pragma once
// Waiting a short, bounded time for a condition while keeping the processor.
//
// Handing work to a sleeping thread costs a wake-up, which on a virtual machine can take
// tens of microseconds. A thread that expects work soon may look for it for a short while
// instead, pausing the processor between looks, and sleep only when none came.
#include <chrono>
#include <thread>

namespace corvella::platform {

// How a spinning thread pauses between two looks.
enum class SpinPause {
  Processor,  // the processor's spin-wait hint; a yield where it has none
  Yield,      // std::this_thread::yield(), on every processor
};

inline void spinPause(SpinPause pause) {
  if (pause == SpinPause::Processor) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
    return;
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
    return;
#endif
  }
  std::this_thread::yield();
}

// Looks at done() until it holds or `bound` of real time has passed; true when it held.
template <class Done>
bool spinUntil(Done&& done, std::chrono::nanoseconds bound, SpinPause pause) {
  if (done()) return true;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    spinPause(pause);
    if (done()) return true;
  }
  return false;
}

}  // namespace corvella::platform
