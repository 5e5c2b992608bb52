#pragma once
// A fresh platform per test: a ManualClock, the main loop bound to the test thread,
// developer-log lines captured, and fatal() throwing FatalError instead of stopping the
// process. Time moves only through advance(); background work is waited for on conditions
// with a real-time safety limit, never by sleeping.
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch/clock.h"
#include "platform/runtime/install.h"

namespace corvella::testing {

// What fatal() throws under a TestPlatform.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TestPlatform {
 public:
  using Customize = std::function<void(platform::PlatformConfig&)>;
  static constexpr std::chrono::milliseconds kSafetyLimit{10000};

  // `customize` may change the configuration before it is installed.
  explicit TestPlatform(const Customize& customize = {});
  // Settles, shuts the platform down and restores the log and fatal handling.
  ~TestPlatform();
  TestPlatform(const TestPlatform&) = delete;
  TestPlatform& operator=(const TestPlatform&) = delete;

  // The installed clock (unless `customize` installed another one).
  platform::ManualClock& clock() { return *clock_; }

  // Moves time forward by `d`, timer by timer: the clock stops at each deadline on the way,
  // the due blocks are posted, and the platform settles before time moves on.
  void advance(platform::Duration d);
  // Pumps the main queue until done() holds; false after `realTimeout`.
  bool runMainUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout = kSafetyLimit);
  // Pumps the main queue until it is empty and no pool thread runs anything but a
  // platform wait; false after `realTimeout`.
  bool settle(std::chrono::milliseconds realTimeout = kSafetyLimit);
  // Runs what is pending on the main queue now, and what that posts.
  std::size_t drainMain();

  std::vector<std::string> logLines() const;
  bool logContains(std::string_view text) const;
  std::vector<std::string> fatalMessages() const;

 private:
  std::shared_ptr<platform::ManualClock> clock_;
  struct Captured {
    mutable std::mutex mutex;
    std::vector<std::string> logLines;
    std::vector<std::string> fatalMessages;
  };
  std::shared_ptr<Captured> captured_;
};

}  // namespace corvella::testing
