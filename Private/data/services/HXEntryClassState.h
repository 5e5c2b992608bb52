#pragma once
// What the caches and services below the entry class read of its class-level state. The
// entry class `Corvella` installs its own implementation when it is initialised; until
// then (and in components used on their own) no API key is set.
#include <memory>
#include <optional>
#include <string>

namespace corvella {

class HXEntryClassState {
 public:
  virtual ~HXEntryClassState() = default;
  // The API key the application provided, or nullopt.
  virtual std::optional<std::string> getCorvellaAPIKey() const = 0;
  // Whether the application switched the SDK to offline mode.
  virtual bool getOfflineMode() const { return false; }

  static std::shared_ptr<const HXEntryClassState> installed();
  // nullptr returns to "no API key".
  static void install(std::shared_ptr<const HXEntryClassState> state);

  // The installed state's API key (nullopt without one) and offline mode (off without one).
  static std::optional<std::string> currentAPIKey();
  static bool currentOfflineMode();
};

}  // namespace corvella
