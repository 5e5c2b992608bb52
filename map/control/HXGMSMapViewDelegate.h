#pragma once
// The map control's own delegate on its map view. It passes every callback on to the
// application's map-view delegate (the control's `GMSMapViewDelegate`) when that
// implements it, and adds the control's reactions: a camera at rest refreshes the
// locations in view (the first time 330 ms later, so that the map has settled), a camera
// about to move records whether the user moves it, a moving camera redraws the markers.
//
// It holds its map control weakly: the control owns it, and once the control is gone the
// delegate only forwards.
#include <memory>

#include "platform/foundation/export.h"
#include "platform/mapkit/map_view_delegate.h"

namespace corvella {

class HXMapControl;

class CORVELLA_EXPORT HXGMSMapViewDelegate final : public platform::MapViewDelegate,
                                                   public std::enable_shared_from_this<HXGMSMapViewDelegate> {
 public:
  static std::shared_ptr<HXGMSMapViewDelegate> initWithMapControl(
      const std::shared_ptr<HXMapControl>& control);

  std::shared_ptr<HXMapControl> mapControl() const { return mapControl_.lock(); }
  bool didRunFirstMapIdle() const { return didRunFirstMapIdle_; }

  bool implements(Operation operation) const override;

  void willMove(platform::MapView& map, bool gesture) override;
  void didChangeCameraPosition(platform::MapView& map, const platform::CameraPosition& camera) override;
  void idleAtCameraPosition(platform::MapView& map, const platform::CameraPosition& camera) override;
  void didTapAtCoordinate(platform::MapView& map, const platform::LocationCoordinate& coordinate) override;
  void didLongPressAtCoordinate(platform::MapView& map,
                                const platform::LocationCoordinate& coordinate) override;
  bool didTapMarker(platform::MapView& map, const std::shared_ptr<platform::Marker>& marker) override;
  void didTapOverlay(platform::MapView& map, const std::shared_ptr<platform::Overlay>& overlay) override;
  std::shared_ptr<platform::View> markerInfoWindow(platform::MapView& map,
                                                   const std::shared_ptr<platform::Marker>& marker) override;
  std::shared_ptr<platform::View> markerInfoContents(
      platform::MapView& map, const std::shared_ptr<platform::Marker>& marker) override;
  void didTapInfoWindowOfMarker(platform::MapView& map,
                                const std::shared_ptr<platform::Marker>& marker) override;
  void didLongPressInfoWindowOfMarker(platform::MapView& map,
                                      const std::shared_ptr<platform::Marker>& marker) override;
  void didCloseInfoWindowOfMarker(platform::MapView& map,
                                  const std::shared_ptr<platform::Marker>& marker) override;
  void didBeginDraggingMarker(platform::MapView& map,
                              const std::shared_ptr<platform::Marker>& marker) override;
  void didDragMarker(platform::MapView& map, const std::shared_ptr<platform::Marker>& marker) override;
  void didEndDraggingMarker(platform::MapView& map, const std::shared_ptr<platform::Marker>& marker) override;
  void didTapPointOfInterest(platform::MapView& map, const std::string& placeId, const std::string& name,
                             const platform::LocationCoordinate& location) override;
  bool didTapMyLocationButton(platform::MapView& map) override;
  void didTapMyLocation(platform::MapView& map, const platform::LocationCoordinate& location) override;
  void snapshotReady(platform::MapView& map) override;
  void didStartTileRendering(platform::MapView& map) override;
  void didFinishTileRendering(platform::MapView& map) override;

 private:
  explicit HXGMSMapViewDelegate(const std::shared_ptr<HXMapControl>& control) : mapControl_(control) {}
  // The application's map-view delegate when it implements `operation`; else none.
  std::shared_ptr<platform::MapViewDelegate> forwardee(Operation operation) const;
  // Calls `call` with the application's delegate when it implements `operation`.
  template <class Call>
  CORVELLA_HIDDEN void forward(Operation operation, const Call& call) const {
    if (const auto application = forwardee(operation)) call(*application);
  }
  // The control's reaction to a camera at rest.
  static void refreshViewsAfterIdle(HXMapControl& control);

  std::weak_ptr<HXMapControl> mapControl_;
  bool didRunFirstMapIdle_ = false;
};

}  // namespace corvella
