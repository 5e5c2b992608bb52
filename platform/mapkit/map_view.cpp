/*
 * Keeps a map's camera, zoom limits, overlays, property observers and selected marker, and passes
 * what happens to them on to the delegate. After construction, camera changes go through moveTo()
 * and land(), where normalised() brings the values into range. The delegate is reached in two
 * ways: tellDelegate() calls it on the spot, while postToDelegate() queues such a call on the main
 * queue. Selection uses the first way, so its state must be consistent before each call, as the
 * delegate may select again from inside it. None of this state is locked.
 */
#include "platform/mapkit/map_view.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/mapkit/map_animation.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella::platform {

namespace {
// The latitude of the Web Mercator world's edges.
constexpr double kMaxLatitude = 85.05112877980659;

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }
}  // namespace

std::shared_ptr<MapView> MapView::create(const Rect& frame, const CameraPosition& camera) {
  std::shared_ptr<MapView> map(new MapView(frame, camera));
  // The store is made after the map because its callback needs a weak pointer to it; a strong one
  // would form a cycle, the map owning the store and the store the map. The callback runs on
  // whichever thread answers last, hence the hop to the main queue before the delegate is touched.
  map->tileStore_ = std::make_shared<MapTileStore>([weak = std::weak_ptr<MapView>(map)] {
    DispatchQueue::main().async([weak] {
      if (const auto view = weak.lock()) {
        view->tellDelegate(Operation::DidFinishTileRendering,
                           [&](MapViewDelegate& d) { d.didFinishTileRendering(*view); });
      }
    });
  });
  return map;
}

MapView::MapView(const Rect& frame, const CameraPosition& camera) : View(frame) {
  // Done in the body, not the initialiser list: normalised() reads minZoom_ and maxZoom_, which
  // are declared after camera_ and so are not yet set when camera_ is initialised.
  camera_ = normalised(camera);
}

MapView::~MapView() { landing_.cancel(); }

std::string MapView::kitVersion() { return "Corvella headless map view 1.0"; }

// --- Camera ---

CameraPosition MapView::normalised(const CameraPosition& camera) const {
  CameraPosition result;
  result.target.latitude = std::clamp(finiteOr(camera.target.latitude, 0), -kMaxLatitude, kMaxLatitude);
  result.target.longitude = finiteOr(camera.target.longitude, 0);
  if (result.target.longitude < -180 || result.target.longitude >= 180) {
    // fmod keeps the sign of its argument, so negative remainders are shifted up by a turn: 190
    // gives 370, then 10, then -170; -190 gives -10, then 350, then 170.
    const double wrapped = std::fmod(result.target.longitude + 180, 360.0);
    result.target.longitude = (wrapped < 0 ? wrapped + 360 : wrapped) - 180;
  }
  // Only NaN needs the fallback here; an infinite zoom is clamped to the nearer limit.
  result.zoom = std::isnan(camera.zoom) ? minZoom_ : std::clamp(camera.zoom, minZoom_, maxZoom_);
  const double bearing = std::fmod(finiteOr(camera.bearing, 0), 360.0);
  result.bearing = bearing < 0 ? bearing + 360 : bearing;
  result.viewingAngle = std::clamp(finiteOr(camera.viewingAngle, 0), 0.0, kMaxViewingAngle);
  return result;
}

void MapView::moveTo(const CameraPosition& camera, bool gesture, Duration duration) {
  // Cancelled before anything is posted, so an overtaken animation neither moves the camera nor
  // reports idle after this move.
  landing_.cancel();
  postToDelegate(Operation::WillMove,
                 [gesture](MapViewDelegate& d, MapView& map) { d.willMove(map, gesture); });
  if (duration <= Duration::zero()) {
    land(camera);
    return;
  }
  // Until the landing, camera_ keeps its old value. The requested camera is stored as given and
  // normalised when it lands, under the zoom limits in force by then.
  landing_ = DelayedCall::schedule(DispatchQueue::main(), duration, [weak = weak_from_this(), camera] {
    if (const auto view = weak.lock()) static_cast<MapView&>(*view).land(camera);
  });
}

void MapView::land(const CameraPosition& camera) {
  camera_ = normalised(camera);
  // The posted calls carry a copy, since camera_ may have changed again by the time they run.
  const CameraPosition landed = camera_;
  postToDelegate(Operation::DidChangeCameraPosition,
                 [landed](MapViewDelegate& d, MapView& map) { d.didChangeCameraPosition(map, landed); });
  postToDelegate(Operation::IdleAtCameraPosition,
                 [landed](MapViewDelegate& d, MapView& map) { d.idleAtCameraPosition(map, landed); });
}

void MapView::setCamera(const CameraPosition& camera) { moveTo(camera, false, Duration::zero()); }

void MapView::moveCamera(const CameraUpdate& update) {
  if (const auto camera = update.cameraFor(*this)) moveTo(*camera, false, Duration::zero());
}

void MapView::animateToCameraPosition(const CameraPosition& camera) {
  moveTo(camera, false, MapAnimationScope::currentDuration());
}

void MapView::animateToLocation(const LocationCoordinate& target) {
  // During an animated move this still reads the camera from before that move, so the zoom and
  // bearing it was heading for are not carried over.
  CameraPosition camera = camera_;
  camera.target = target;
  animateToCameraPosition(camera);
}

void MapView::animateWithCameraUpdate(const CameraUpdate& update) {
  if (const auto camera = update.cameraFor(*this)) animateToCameraPosition(*camera);
}

std::optional<CameraPosition> MapView::cameraForBounds(const MapCoordinateBounds& coordinateBounds,
                                                       const EdgeInsets& insets) const {
  const Size size = bounds().size;
  const double roomWidth = size.width - padding_.left - padding_.right - insets.left - insets.right;
  const double roomHeight = size.height - padding_.top - padding_.bottom - insets.top - insets.bottom;
  if (!coordinateBounds.isValid() || !(roomWidth > 0) || !(roomHeight > 0)) return std::nullopt;
  // The bounds on the world at zoom 0 (256 points wide).
  const LocationCoordinate southWest = coordinateBounds.southWest();
  const LocationCoordinate northEast = coordinateBounds.northEast();
  double longitudeSpan = northEast.longitude - southWest.longitude;
  // Bounds that cross the antimeridian have their west edge at the larger longitude: 170 to -170
  // gives -340, which becomes a span of 20.
  if (longitudeSpan < 0) longitudeSpan += 360;
  const MapProjection world(CameraPosition{}, {}, {});
  const MapPoint north = world.worldPoint(northEast);
  const MapPoint south = world.worldPoint(southWest);
  const double width = longitudeSpan / 360 * world.worldSize();
  const double height = south.y - north.y;
  // Each zoom level doubles the scale, so the zoom is the log2 of the tighter ratio. Bounds 90
  // degrees wide take 64 world points; in a room of 512 the ratio is 8 and the zoom 3, if the
  // height allows as much.
  const double fit = std::log2(std::min(roomWidth / width, roomHeight / height));  // +inf for a point
  // The zoom in single precision, never above the one that fits.
  float zoom = static_cast<float>(std::clamp(fit, double(minZoom_), double(maxZoom_)));
  // Rounding to float can land just above the fit, so one step down is taken. When the lowest
  // allowed zoom is itself above the fit, it stays and the bounds spill over the room.
  if (zoom > fit) zoom = std::nextafter(zoom, minZoom_);
  zoom = std::max(zoom, minZoom_);
  // The bounds' centre lies at the centre of the room inside the insets; the target at
  // the centre of the room inside the padding alone.
  const double scale = std::exp2(double(zoom));
  const double centreX = (southWest.longitude + longitudeSpan / 2 + 180) / 360 * world.worldSize();
  const double centreY = (north.y + south.y) / 2;
  // Screen insets are divided by the scale to get world points. With 100 on the left, none on the
  // right and zoom 1, the target moves 25 world points west, which puts the bounds' centre 50
  // points to its right on screen.
  const MapPoint target{centreX - (insets.left - insets.right) / 2 / scale,
                        centreY - (insets.top - insets.bottom) / 2 / scale};
  CameraPosition camera;
  camera.target =
      geometryUnproject({target.x / world.worldSize() * 2 - 1, 1 - target.y / world.worldSize() * 2});
  camera.zoom = zoom;
  return normalised(camera);
}

void MapView::setMinZoom(float minZoom, float maxZoom) {
  if (std::isnan(minZoom) || std::isnan(maxZoom) || minZoom > maxZoom) return;
  minZoom_ = minZoom;
  maxZoom_ = maxZoom;
  // Setting the same camera again is enough, as land() clamps its zoom to the new limits. This
  // also cancels an animated move under way; with the zoom inside the limits that move goes on.
  if (camera_.zoom < minZoom_ || camera_.zoom > maxZoom_) setCamera(camera_);
}

// --- Delegate and properties ---

bool MapView::tellDelegate(Operation operation, const std::function<void(MapViewDelegate&)>& call) {
  // The strong pointer keeps the delegate alive through the call, even if the call replaces it.
  const auto current = delegate_.lock();
  if (!current || !current->implements(operation)) return false;
  call(*current);
  return true;
}

void MapView::postToDelegate(Operation operation, std::function<void(MapViewDelegate&, MapView&)> call) {
  // The delegate is looked up when the block runs, so the one set by then hears the event. If the
  // map is gone, the event is dropped.
  DispatchQueue::main().async([weak = weak_from_this(), operation, call = std::move(call)] {
    if (const auto view = weak.lock()) {
      auto& map = static_cast<MapView&>(*view);
      map.tellDelegate(operation, [&](MapViewDelegate& d) { call(d, map); });
    }
  });
}

void MapView::setDelegate(std::weak_ptr<MapViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  notifyObservers(MapViewProperty::Delegate);
}

void MapView::setPadding(const EdgeInsets& padding) {
  padding_ = padding;
  notifyObservers(MapViewProperty::Padding);
}

std::uint64_t MapView::addPropertyObserver(PropertyObserver observer) {
  const auto token = nextObserverToken_++;
  observers_.emplace(token, std::move(observer));
  return token;
}

void MapView::removePropertyObserver(std::uint64_t token) { observers_.erase(token); }

void MapView::notifyObservers(MapViewProperty property) {
  // Observers may add or remove observers, or assign the property again.
  const auto current = observers_;
  // Walking the copy keeps the iteration valid. Observers removed during the round are skipped,
  // and those added wait for the next assignment.
  for (const auto& [token, observer] : current) {
    if (observers_.contains(token)) observer(*this, property);
  }
}

// --- Overlays and selection ---

std::vector<std::shared_ptr<Overlay>> MapView::overlays() const {
  auto ordered = overlays_;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a->zIndex() < b->zIndex(); });
  return ordered;
}

void MapView::attachOverlay(const std::shared_ptr<Overlay>& overlay) {
  overlay->store(overlay->map_, self());
  overlays_.push_back(overlay);
}

void MapView::detachOverlay(const std::shared_ptr<Overlay>& overlay) {
  // The map is cleared before the selection, so a delegate that tries to reselect this marker
  // while its window closes is turned down by setSelectedMarker().
  overlay->store(overlay->map_, std::weak_ptr<MapView>());
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
  if (overlay == selectedMarker_) setSelectedMarker(nullptr);
}

void MapView::setSelectedMarker(const std::shared_ptr<Marker>& marker) {
  if (marker == selectedMarker_) return;
  if (marker && marker->map().get() != this) return;
  // Selection, view and open flag are all cleared before the delegate hears of the close, so it
  // sees a map with nothing selected and may select another marker from there.
  if (const auto closing = std::exchange(selectedMarker_, nullptr)) {
    infoWindowView_.reset();
    if (std::exchange(infoWindowOpen_, false)) {
      tellDelegate(Operation::DidCloseInfoWindowOfMarker,
                   [&](MapViewDelegate& d) { d.didCloseInfoWindowOfMarker(*this, closing); });
    }
  }
  // A marker the delegate selected while the window closed keeps its selection.
  if (!marker || selectedMarker_) return;
  selectedMarker_ = marker;
  std::shared_ptr<View> window;
  tellDelegate(Operation::MarkerInfoWindow,
               [&](MapViewDelegate& d) { window = d.markerInfoWindow(*this, marker); });
  if (!window) {
    tellDelegate(Operation::MarkerInfoContents,
                 [&](MapViewDelegate& d) { window = d.markerInfoContents(*this, marker); });
  }
  // The delegate may have selected another marker meanwhile.
  if (selectedMarker_ != marker) return;
  infoWindowView_ = window;
  // Without a view of the delegate's, the window shows the marker's title, when it has one.
  infoWindowOpen_ = window || !marker->title().empty();
}

}  // namespace corvella::platform
