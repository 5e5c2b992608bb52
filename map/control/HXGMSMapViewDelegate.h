#pragma once
// The map control's own delegate on its map view. It passes every callback on to the
// application's map-view delegate (the control's `GMSMapViewDelegate`) when that
// implements it, and adds the control's reactions: a camera at rest refreshes the
// locations in view (the first time 330 ms later, so that the map has settled), a camera
// about to move records whether the user moves it, a moving camera redraws the markers.
//
// Taps select locations: a tap on a location's marker or polygon selects it; a tap anywhere
// else asks the locations provider for the locations in a 44-point box around the tap on
// the current floor and selects the best hit (the tap inside it, else the nearest, the
// smaller area first). A tap on a cluster marker zooms in on the cluster, one on a venue
// marker picks that venue. Info windows are kept on screen, and tile rendering that
// finished while the control has no floor tile layer brings the layer back. Taps are
// recorded as usage events; marker taps are posted as "CRMarkerTapped" (object: the marker).
// The application's map-control delegate may take over what a tap on the map or on a
// cluster does, and give the info window of a cluster.
//
// It holds its map control weakly: the control owns it, and once the control is gone the
// delegate only forwards.
#include <memory>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/map_view_delegate.h"
#include "platform/mapkit/visible_region.h"

namespace corvella {

class HXLocation;
class HXMapControl;

// Posted on the default centre at every tap on a marker other than a venue marker, with the
// marker as object, before the application's delegates hear of the tap.
inline constexpr char kCRMarkerTappedNotification[] = "CRMarkerTapped";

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

  // Moves the camera so that every location's area (its point when it has none) is in view,
  // at the zoom that fits them.
  void showAreaOfLocations(const std::vector<std::shared_ptr<HXLocation>>& locations);
  // Moves the camera, 50 ms later, so that the info window `view` of the marker sits fully
  // inside the map view: 12 points from its sides and 4 below its top safe-area inset.
  // Nothing without all three.
  void insureVisibleInfoWindow(const std::shared_ptr<platform::View>& view,
                               const std::shared_ptr<platform::Marker>& marker,
                               const std::shared_ptr<platform::MapView>& map);

  // Half the height and width, in degrees, of the 44-point box around a tap at `tap` on a
  // view of `viewSize` showing `region`; never below 0.00001 degrees. A view without a
  // size, or a region without a latitude span, gives 0.00001 degrees each way.
  struct TapBoxHalfSize {
    double latitude = 0;
    double longitude = 0;
  };
  static TapBoxHalfSize tapBoxHalfSize(const platform::VisibleRegion& region, const platform::Size& viewSize,
                                       const platform::LocationCoordinate& tap);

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
  // The locations the map control's delegate and the selection hear of, after a tap.
  static void finishTapAtCoordinate(HXMapControl& control, const platform::LocationCoordinate& coordinate,
                                    const std::vector<std::shared_ptr<HXLocation>>& tapped);
  // A tap on a cluster marker: the delegate may take it over; else the camera zooms in.
  bool didTapClusterMarker(platform::MapView& map, HXMapControl& control,
                           const std::shared_ptr<platform::Marker>& marker,
                           const std::vector<std::shared_ptr<HXLocation>>& cluster);

  std::weak_ptr<HXMapControl> mapControl_;
  bool didRunFirstMapIdle_ = false;
};

}  // namespace corvella
