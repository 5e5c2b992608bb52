#pragma once
// A reachability source whose flags the test sets and whose change calls it triggers.
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/net/reachability.h"

namespace corvella::testing {

class FakeReachability final : public platform::ReachabilitySource {
 public:
  explicit FakeReachability(std::optional<std::uint32_t> flags = platform::reach_flags::Reachable);

  std::optional<std::uint32_t> readFlags() override;
  void start(ChangeHandler onChange) override;
  void stop() override;

  // Sets what readFlags() answers (nullopt: the flags cannot be read).
  void setFlags(std::optional<std::uint32_t> flags);
  // A change call with the current flags, as the system makes one; false when not started.
  bool fire();
  // Sets the flags and fires.
  bool change(std::uint32_t flags);

  int startCount() const;
  int readCount() const;
  bool running() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::uint32_t> flags_;
  ChangeHandler handler_;
  int starts_ = 0;
  int reads_ = 0;
};

}  // namespace corvella::testing
