/*
 * Plays a reachability source from flags held in memory. The code under test reads them and
 * registers a handler through start(); the test changes them with setFlags(), which notifies
 * nobody, and delivers them with fire().
 */
#include "tests/support/fake_reachability.h"

namespace corvella::testing {

FakeReachability::FakeReachability(std::optional<std::uint32_t> flags) : flags_(flags) {}

std::optional<std::uint32_t> FakeReachability::readFlags() {
  std::lock_guard lock(mutex_);
  ++reads_;
  return flags_;
}

void FakeReachability::start(ChangeHandler onChange) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(onChange);
  ++starts_;
}

void FakeReachability::stop() {
  std::lock_guard lock(mutex_);
  handler_ = nullptr;
}

void FakeReachability::setFlags(std::optional<std::uint32_t> flags) {
  std::lock_guard lock(mutex_);
  flags_ = flags;
}

bool FakeReachability::fire() {
  // Handler and flags are copied out under the lock and the handler runs without it, so it may
  // call readFlags() or stop() without deadlock.
  ChangeHandler handler;
  std::optional<std::uint32_t> flags;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
    flags = flags_;
  }
  if (!handler || !flags) return false;
  handler(*flags);
  return true;
}

bool FakeReachability::change(std::uint32_t flags) {
  setFlags(flags);
  return fire();
}

int FakeReachability::startCount() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

int FakeReachability::readCount() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

bool FakeReachability::running() const {
  std::lock_guard lock(mutex_);
  return handler_ != nullptr;
}

}  // namespace corvella::testing
