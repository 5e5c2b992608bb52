#pragma once
// The process environment as the SDK reads it (backend switches, proxy settings).
// Tests install a MapEnvironment so that they never touch the real environment.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/mutex.h"

namespace corvella::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of a variable, or nullopt when it is not set (an empty value is set).
  virtual std::optional<std::string> get(std::string_view name) const = 0;
  bool contains(std::string_view name) const { return get(name).has_value(); }
};

// The real environment of the process (getenv).
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override;
};

// A fixed table of variables; safe to change from any thread.
class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string> values);
  std::optional<std::string> get(std::string_view name) const override;
  void set(std::string name, std::string value);
  void unset(std::string_view name);

 private:
  mutable Mutex mutex_;  // values_
  std::map<std::string, std::string, std::less<>> values_ CORVELLA_GUARDED_BY(mutex_);
};

// The installed environment: the process environment unless one was installed.
const Environment& environment();
// Installs `env` as the environment every later read sees; nullptr restores the process
// environment.
void setEnvironment(std::shared_ptr<const Environment> env);

}  // namespace corvella::platform
