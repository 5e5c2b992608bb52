/*
 * Installs the platform with a clock moved by hand and drives its main loop from the test. The log
 * sink and the fatal handler write to one shared record under its mutex, and the accessors read it
 * under the same lock. advance() takes turns between moving the clock to a deadline and settling
 * the work that follows.
 */
#include "tests/support/test_platform.h"

#include <gtest/gtest.h>

#include "platform/dispatch/main_loop.h"
#include "platform/dispatch/timer_queue.h"
#include "platform/dispatch/worker_pool.h"
#include "platform/foundation/log.h"

namespace corvella::testing {

using namespace corvella::platform;

TestPlatform::TestPlatform(const Customize& customize)
    : clock_(std::make_shared<ManualClock>()), captured_(std::make_shared<Captured>()) {
  // The lambda shares ownership of the record, so it stays valid for as long as the sink is held.
  setLogSink([captured = captured_](LogLevel, std::string_view line) {
    std::lock_guard lock(captured->mutex);
    captured->logLines.emplace_back(line);
  });
  setFatalHandler([captured = captured_](std::string_view message) {
    {
      std::lock_guard lock(captured->mutex);
      captured->fatalMessages.emplace_back(message);
    }
    throw FatalError(std::string(message));
  });
  PlatformConfig config;
  config.clock = clock_;
  // `customize` sees the clock already set and may replace it; `clock_` keeps pointing at the
  // first one, which advance() checks for.
  if (customize) customize(config);
  install(std::move(config));
}

TestPlatform::~TestPlatform() {
  if (!settle()) ADD_FAILURE() << "background work was still running when the test ended";
  // A request still waiting for time the test never advanced (a session that never opens)
  // ends as its time-out would, or shutting the pool down would wait for it for ever.
  clock_->endTimedWaits();
  shutdown();
  // The hooks go after the shutdown, so what it logs is still captured.
  setLogSink({});
  setFatalHandler({});
}

void TestPlatform::advance(Duration d) {
  if (manualClock() != clock_.get()) {
    ADD_FAILURE() << "TestPlatform::advance needs the platform's ManualClock installed";
    return;
  }
  // Work already queued may still add timers, so it runs before the first deadline is looked up.
  settle();
  MonoTime target = clock_->monotonicNow() + d;
  for (;;) {
    // Read anew each turn, since the blocks just run may have added timers. With timers at 3 s and
    // 7 s, advancing from 0 by 10 s stops at 3, 7 and 10; a deadline exactly at the target still
    // counts.
    auto next = TimerQueue::instance().nextDeadline();
    if (!next || *next > target) break;
    clock_->advance(*next - clock_->monotonicNow());
    if (!settle()) ADD_FAILURE() << "background work did not settle while the clock advanced";
  }
  clock_->advance(target - clock_->monotonicNow());
  if (!settle()) ADD_FAILURE() << "background work did not settle while the clock advanced";
}

bool TestPlatform::runMainUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
  return MainLoop::instance().runUntil(done, realTimeout);
}

bool TestPlatform::settle(std::chrono::milliseconds realTimeout) {
  // The pool is looked at before the main queue: once no pool thread runs, nothing can
  // post to main behind our back.
  return MainLoop::instance().runUntil(
      [] { return WorkerPool::instance().isQuiescent() && MainLoop::instance().pending() == 0; },
      realTimeout);
}

std::size_t TestPlatform::drainMain() { return MainLoop::instance().drain(); }

std::vector<std::string> TestPlatform::logLines() const {
  std::lock_guard lock(captured_->mutex);
  return captured_->logLines;
}

bool TestPlatform::logContains(std::string_view text) const {
  std::lock_guard lock(captured_->mutex);
  for (const auto& line : captured_->logLines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> TestPlatform::fatalMessages() const {
  std::lock_guard lock(captured_->mutex);
  return captured_->fatalMessages;
}

}  // namespace corvella::testing
