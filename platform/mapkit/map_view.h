#pragma once
// The map view: a view that shows the world map under a camera, with overlays and tile
// layers on it, and tells its delegate what happens. It is headless: nothing is drawn
// here; the application's user-interface layer (or a test) feeds it taps and gestures
// through its drivers, and pumps its tile layers.
//
// A map view and everything done with it belong to the main thread. Camera events reach
// the delegate on the main queue: an immediate move posts will-move, then did-change and
// idle; an animated move posts will-move at once and lands, with did-change and idle, once
// its duration has passed on the platform clock (a new move cancels the landing of the one
// before). Drivers call the delegate at once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/delayed_call.h"
#include "platform/foundation/export.h"
#include "platform/mapkit/camera_position.h"
#include "platform/mapkit/camera_update.h"
#include "platform/mapkit/map_coordinate_bounds.h"
#include "platform/mapkit/map_marker.h"
#include "platform/mapkit/map_overlay.h"
#include "platform/mapkit/map_projection.h"
#include "platform/mapkit/map_style.h"
#include "platform/mapkit/map_tile_store.h"
#include "platform/mapkit/map_view_delegate.h"
#include "platform/mapkit/tile_layer.h"
#include "platform/ui/view.h"

namespace corvella::platform {

// The properties of a map view that can be observed.
enum class MapViewProperty { Delegate, Padding };

class CORVELLA_EXPORT MapView final : public View {
 public:
  using PropertyObserver = std::function<void(MapView&, MapViewProperty)>;
  static constexpr float kDefaultMinZoom = 0;
  static constexpr float kDefaultMaxZoom = 22;

  static std::shared_ptr<MapView> create(const Rect& frame = {}, const CameraPosition& camera = {});
  ~MapView() override;

  // The version of the map view kit.
  static std::string kitVersion();

  // --- Camera ---
  // Latitudes stay within the Mercator world (about ±85.05°), longitudes within
  // [-180, 180), zoom within the zoom limits, bearings within [0, 360) and viewing
  // angles within [0, kMaxViewingAngle]; values that are not numbers fall back to 0 (the
  // zoom to the lowest allowed).
  const CameraPosition& camera() const { return camera_; }
  void setCamera(const CameraPosition& camera);
  void moveCamera(const CameraUpdate& update);
  // Animated moves take the duration of the current MapAnimationScope.
  void animateToCameraPosition(const CameraPosition& camera);
  void animateToLocation(const LocationCoordinate& target);
  void animateWithCameraUpdate(const CameraUpdate& update);
  // The camera, north up and looking straight down, that shows the bounds inside the
  // insets (and the padding), at the highest allowed zoom at which they fit; none for
  // empty bounds or when the view has no room inside the insets.
  std::optional<CameraPosition> cameraForBounds(const MapCoordinateBounds& coordinateBounds,
                                                const EdgeInsets& insets) const;
  float minZoom() const { return minZoom_; }
  float maxZoom() const { return maxZoom_; }
  // Limits the zoom, moving the camera when its zoom lies outside. Ignored unless both are
  // numbers and min <= max.
  void setMinZoom(float minZoom, float maxZoom);
  MapProjection projection() const { return MapProjection(camera_, bounds().size, padding_); }

  // --- Properties ---
  std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
  // The map view holds its delegate weakly.
  void setDelegate(std::weak_ptr<MapViewDelegate> delegate);
  // The part of the view that overlaid controls cover: the camera target lies at the
  // centre of the rest.
  const EdgeInsets& padding() const { return padding_; }
  void setPadding(const EdgeInsets& padding);
  // The observer hears every assignment of the property, on the assigning thread, after
  // the new value is in place. Returns the token for removePropertyObserver().
  std::uint64_t addPropertyObserver(PropertyObserver observer);
  void removePropertyObserver(std::uint64_t token);
  // Whether the map shows the indoor plans of its own base map (on by default).
  bool isIndoorEnabled() const { return indoorEnabled_; }
  void setIndoorEnabled(bool enabled) { indoorEnabled_ = enabled; }
  // None: the base map's own look.
  std::shared_ptr<const MapStyle> mapStyle() const { return mapStyle_; }
  void setMapStyle(std::shared_ptr<const MapStyle> style) { mapStyle_ = std::move(style); }

  // The marker whose info window is open, or none. Selecting a marker asks the delegate
  // for its info window; a marker that is not on this map is not selected.
  std::shared_ptr<Marker> selectedMarker() const { return selectedMarker_; }
  void setSelectedMarker(const std::shared_ptr<Marker>& marker);
  // The view the delegate gave for the selected marker's info window (the whole window or
  // its contents), or none.
  std::shared_ptr<View> infoWindowView() const { return infoWindowView_; }

  // --- Overlays and tile layers (attached through their setMap) ---
  // In drawing order: by z-index, then in the order they were attached.
  std::vector<std::shared_ptr<Overlay>> overlays() const;
  std::vector<std::shared_ptr<TileLayer>> tileLayers() const;
  // The tiles of the layer received with an image.
  std::vector<ReceivedTile> receivedTiles(const TileLayer& layer) const;
  // Asks every tile layer, in z-order, for the tiles of the visible region at the zoom its
  // tile size calls for that it neither holds nor has been asked for already (tiles
  // answered without an image are asked for again). The delegate hears of the start of
  // tile rendering when none was under way, and of its finish once every answer is in.
  // Returns the number of tiles asked for; none without a size.
  std::size_t pumpTiles();

  // --- Drivers: what the user does ---
  // A tap lands on the topmost tappable marker whose icon holds the point (highest
  // z-index first, then the last attached), else on the topmost tappable overlay, else on
  // the map. A marker tap the delegate does not handle selects the marker; a tap elsewhere
  // closes the info window first. Nothing happens while the view has no size.
  void tapAtPoint(const MapPoint& point);
  void longPressAtPoint(const MapPoint& point);
  // The user moved the camera to `camera`.
  void performCameraGesture(const CameraPosition& camera);
  // Taps, long-presses or closes the open info window; false when none is open.
  bool tapInfoWindow();
  bool longPressInfoWindow();
  bool closeInfoWindow();
  // Drags a draggable marker of this map through the view points; false otherwise.
  bool dragMarker(const std::shared_ptr<Marker>& marker, const std::vector<MapPoint>& points);
  void tapPointOfInterest(const std::string& placeId, const std::string& name,
                          const LocationCoordinate& location);
  // The delegate's answer; false when it does not implement the operation.
  bool tapMyLocationButton();
  void tapMyLocation(const LocationCoordinate& location);
  // For the renderer: a picture of the map was drawn complete.
  void reportSnapshotReady();

  // Draws what the map shows (map_renderer.h) under the view's subviews.
  void draw(ImageContext& context) const override;

 private:
  friend class Overlay;
  friend class TileLayer;
  using Operation = MapViewDelegate::Operation;

  MapView(const Rect& frame, const CameraPosition& camera);
  std::shared_ptr<MapView> self() { return std::static_pointer_cast<MapView>(shared_from_this()); }

  CameraPosition normalised(const CameraPosition& camera) const;
  void moveTo(const CameraPosition& camera, bool gesture, Duration duration);
  // Puts the camera in place and posts did-change and idle.
  void land(const CameraPosition& camera);
  // Calls the delegate now when it implements the operation; false when it does not.
  bool tellDelegate(Operation operation, const std::function<void(MapViewDelegate&)>& call);
  // The same later, on the main queue.
  void postToDelegate(Operation operation, std::function<void(MapViewDelegate&, MapView&)> call);
  void notifyObservers(MapViewProperty property);

  void attachOverlay(const std::shared_ptr<Overlay>& overlay);
  void detachOverlay(const std::shared_ptr<Overlay>& overlay);
  void attachTileLayer(const std::shared_ptr<TileLayer>& layer);
  void detachTileLayer(const std::shared_ptr<TileLayer>& layer);
  void forgetTiles(const TileLayer& layer);

  std::shared_ptr<Marker> markerAt(const MapPoint& point, const MapProjection& projection) const;
  std::shared_ptr<Overlay> overlayAt(const MapPoint& point, const LocationCoordinate& coordinate,
                                     const MapProjection& projection) const;

  CameraPosition camera_;
  float minZoom_ = kDefaultMinZoom;
  float maxZoom_ = kDefaultMaxZoom;
  DelayedCall landing_;  // of the animated move under way
  std::weak_ptr<MapViewDelegate> delegate_;
  EdgeInsets padding_;
  std::map<std::uint64_t, PropertyObserver> observers_;
  std::uint64_t nextObserverToken_ = 1;
  bool indoorEnabled_ = true;
  std::shared_ptr<const MapStyle> mapStyle_;
  std::shared_ptr<Marker> selectedMarker_;
  std::shared_ptr<View> infoWindowView_;
  bool infoWindowOpen_ = false;
  std::vector<std::shared_ptr<Overlay>> overlays_;  // in the order attached
  std::vector<std::shared_ptr<TileLayer>> tileLayers_;
  std::shared_ptr<MapTileStore> tileStore_;
};

}  // namespace corvella::platform
