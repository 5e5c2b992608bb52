#pragma once
// The position provider an application implements and gives to the entry class
// (Corvella::setPositionProvider): the SDK measures no positions itself. The provider hands
// each new position to its delegate (the map control) on the main thread.
//
// The arguments of startPositioning, stopPositioning and startPositioningAfter, and the
// unit of the delay, are the provider's own; the SDK passes no argument.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Public/data/positioning/HXPositionResult.h"
#include "platform/foundation/export.h"

namespace corvella {

class HXPositionProvider;

// Receives a provider's positions; called on the main thread.
class CORVELLA_EXPORT HXPositionProviderDelegate {
 public:
  virtual ~HXPositionProviderDelegate() = default;
  virtual void onPositionUpdate(const std::shared_ptr<HXPositionResult>& position) = 0;
  // The provider could not deliver positions.
  virtual void onPositionFailed(const std::shared_ptr<HXPositionProvider>& provider) = 0;
};

class CORVELLA_EXPORT HXPositionProvider {
 public:
  virtual ~HXPositionProvider() = default;

  // Asks the user for permission to use the device's location.
  virtual void requestLocationPermissions() = 0;
  // Reads the permission status again.
  virtual void updateLocationPermissionStatus() = 0;
  virtual void startPositioning(const std::optional<std::string>& arg) = 0;
  virtual void stopPositioning(const std::optional<std::string>& arg) = 0;
  // Starts again after `delay`.
  virtual void startPositioningAfter(std::int32_t delay, const std::optional<std::string>& arg) = 0;
  // Whether positions are being delivered.
  virtual bool isRunning() const = 0;
  // Whether permission to locate also in the background is preferred.
  virtual bool preferAlwaysLocationPermission() const = 0;
  virtual void setPreferAlwaysLocationPermission(bool prefer) = 0;
  // Whether the device's location services are on.
  virtual bool locationServicesActive() const = 0;
  // The receiver of positions, held weakly.
  virtual std::weak_ptr<HXPositionProviderDelegate> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<HXPositionProviderDelegate> delegate) = 0;
  // The last position delivered.
  virtual std::shared_ptr<HXPositionResult> latestPositionResult() const = 0;
  virtual void setLatestPositionResult(std::shared_ptr<HXPositionResult> result) = 0;
  // A kind of provider, named by the application.
  virtual std::uint64_t providerType() const = 0;
  virtual void setProviderType(std::uint64_t type) = 0;
};

}  // namespace corvella
