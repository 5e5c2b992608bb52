#pragma once
// What a map control tells the application. Every operation is optional: the control calls
// only those the delegate says it implements (`implements`), always on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXLocation.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/image.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_marker.h"
#include "platform/ui/view.h"

namespace corvella {

class HXLocationCluster;
class HXPositionResult;

class CORVELLA_EXPORT HXMapControlDelegate {
 public:
  enum class Operation {
    MapContentReady,
    OnError,
    WillUpdateLocationsOnMap,
    FloorDidChange,
    FocusedBuildingDidChange,
    AllowAutomaticSwitchToFloor,
    OnPositionUpdate,
    DidTapAtCoordinateWithLocations,
    DidTapMarkerForLocationCluster,
    InfoWindowForLocationCluster,
    GetImageForLocationClusterWithCompletion,
    GetImageForLocationCluster,
    GetImageSizeForLocationClusterWithCount,
  };
  using Locations = std::vector<std::shared_ptr<HXLocation>>;
  using ImageCompletion = std::function<void(std::shared_ptr<platform::Image>)>;

  virtual ~HXMapControlDelegate() = default;

  // Whether this delegate implements `operation`.
  virtual bool implements(Operation operation) const = 0;

  // The content (solution, venues, buildings and the first locations in view) is ready.
  virtual void mapContentReady() {}
  // The network went away before the content was ready, with no offline content (103000).
  virtual void onError(const HXError& /*error*/) {}
  // Updated locations in view are about to be drawn again.
  virtual void willUpdateLocationsOnMap(const Locations& /*locations*/) {}
  virtual void floorDidChange(std::int32_t /*floor*/) {}
  // The building in focus changed; none when no building is in focus.
  virtual void focusedBuildingDidChange(const std::shared_ptr<HXLocation>& /*building*/) {}
  // Whether the control may switch to this floor by itself.
  virtual bool allowAutomaticSwitchToFloor(std::int32_t /*floor*/) { return true; }
  virtual void onPositionUpdate(const std::shared_ptr<HXPositionResult>& /*position*/) {}
  // The map was tapped; NO keeps the control from selecting the first of the locations.
  virtual bool didTapAtCoordinate(const platform::LocationCoordinate& /*coordinate*/,
                                  const Locations& /*locations*/) {
    return true;
  }
  // A cluster marker was tapped; NO keeps the control from zooming in on the cluster.
  virtual bool didTapMarker(const std::shared_ptr<platform::Marker>& /*marker*/, const Locations& /*cluster*/,
                            bool /*moreZoomPossible*/) {
    return true;
  }
  virtual std::shared_ptr<platform::View> infoWindowForLocationCluster(const Locations& /*cluster*/) {
    return nullptr;
  }
  // A cluster image, given through the completion (exactly once) ...
  virtual void getImageForLocationCluster(const std::shared_ptr<HXLocationCluster>& /*cluster*/,
                                          const platform::Size& /*imageSize*/,
                                          const std::string& /*clusterId*/, ImageCompletion completion) {
    completion(nullptr);
  }
  // ... or returned directly.
  virtual std::shared_ptr<platform::Image> getImageForLocationCluster(
      const std::shared_ptr<HXLocationCluster>& /*cluster*/, const platform::Size& /*imageSize*/,
      const std::string& /*clusterId*/) {
    return nullptr;
  }
  virtual platform::Size getImageSizeForLocationClusterWithCount(std::uint64_t /*count*/,
                                                                 const std::string& /*clusterId*/) {
    return {};
  }
};

}  // namespace corvella
