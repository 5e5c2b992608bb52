#pragma once
// The directions renderer: draws one route on the application's map view, one leg (or one
// step of a leg) at a time, as a narrow solid line over a wide translucent stroke, with a
// "previous" marker at the start of the drawn path and a "next" marker at its end.
//
// The application makes a renderer, sets its map and route and chooses the leg (and
// optionally the step) to draw; every change is drawn by one redraw 100 ms after the last
// request. Each draw reports the floor of what it draws to the delegate when that floor
// changed, fits the camera to the path (a plain fit of its bounds, or a tilted camera
// turned along the path inside a building), replays the stroke animation the application
// asked for, and puts the names and icons of the locations nearest to the path's ends on
// the markers when contextual information is switched on. A tap on a leg marker fires the
// matching button's actions; the application wires them to change the leg.
//
// Each draw posts kHXDirectionsRenderingStartedNotification (a leg is drawn) or
// kHXDirectionsRenderingStoppedNotification (nothing is), with the renderer as object.
//
// Main thread only. Redraws, animation steps and nearby-location answers hold the
// renderer weakly: a released renderer takes its line and markers off the map and is
// never drawn again.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/locations/HXFilter.h"
#include "Public/data/records/HXLocation.h"
#include "Public/routing/HXRoute.h"
#include "Public/routing/HXRouteCoordinate.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRouteStep.h"
#include "map/directions/HXDirectionsRendererContextualInfoSettings.h"
#include "map/markers/HXContentSizeChangeObserving.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/foundation/export.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/mapkit/camera_position.h"
#include "platform/mapkit/map_coordinate_bounds.h"
#include "platform/mapkit/map_marker.h"
#include "platform/mapkit/map_path.h"
#include "platform/mapkit/map_shapes.h"
#include "platform/mapkit/map_view.h"
#include "platform/ui/button.h"

namespace corvella {

inline constexpr char kHXDirectionsRenderingStartedNotification[] = "HX_DIRECTIONS_RENDERING_STARTED";
inline constexpr char kHXDirectionsRenderingStoppedNotification[] = "HX_DIRECTIONS_RENDERING_STOPPED";

// How the camera is fitted to a drawn path that starts inside a building (outside one,
// every mode fits the path's bounds).
enum HXDirectionsRendererFitMode : std::uint64_t {
  // A tilted camera along the path's first segment longer than 1 m.
  HXDirectionsRendererFitModeFirstStepAligned = 0,
  // A tilted camera along the heading from the path's first to its last coordinate.
  HXDirectionsRendererFitModeStartToEndAligned = 1,
  // The path's bounds, north up, with no turn.
  HXDirectionsRendererFitModeBoundsOnly = 2,
};

// Hears the floor of what the renderer draws whenever it changes.
class CORVELLA_EXPORT HXDirectionsRendererDelegate {
 public:
  virtual ~HXDirectionsRendererDelegate() = default;
  virtual void floorDidChange(std::int32_t /*floor*/) {}
};

// A coordinate with a distance in metres.
struct CORVELLA_EXPORT PointDistanceResult {
  platform::LocationCoordinate coordinate;
  double distance = 0;
};

class CORVELLA_EXPORT HXDirectionsRenderer : public std::enable_shared_from_this<HXDirectionsRenderer>,
                                             public HXContentSizeChangeObserving {
 public:
  using Images = std::vector<std::shared_ptr<platform::Image>>;

  // An idle renderer: no map, no route, both indexes -1. Its first redraw finds nothing to
  // draw and posts the stopped notification.
  static std::shared_ptr<HXDirectionsRenderer> init();
  ~HXDirectionsRenderer() override;
  HXDirectionsRenderer(const HXDirectionsRenderer&) = delete;
  HXDirectionsRenderer& operator=(const HXDirectionsRenderer&) = delete;

  // "#3071d9".
  static platform::Color defaultColor();

  // ---- what the application sets (each setter of a drawn value requests a redraw) --------
  std::shared_ptr<HXDirectionsRendererDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HXDirectionsRendererDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<platform::MapView> map() const { return map_; }
  void setMap(const std::shared_ptr<platform::MapView>& map);
  std::shared_ptr<HXRoute> route() const { return route_; }
  // Also sets both indexes to -1: nothing is drawn until a leg is chosen.
  void setRoute(const std::shared_ptr<HXRoute>& route);
  // Outside 0 .. legs - 1 nothing is drawn.
  std::int64_t routeLegIndex() const { return routeLegIndex_; }
  void setRouteLegIndex(std::int64_t index);
  // Outside 0 .. steps - 1 the whole leg is drawn.
  std::int64_t routeStepIndex() const { return routeStepIndex_; }
  void setRouteStepIndex(std::int64_t index);
  // Drawn into the next and previous markers' images; a tap on a marker fires the
  // button's touch-up-inside actions.
  std::shared_ptr<platform::Button> nextRouteLegButton() const { return nextRouteLegButton_; }
  void setNextRouteLegButton(const std::shared_ptr<platform::Button>& button);
  std::shared_ptr<platform::Button> previousRouteLegButton() const { return previousRouteLegButton_; }
  void setPreviousRouteLegButton(const std::shared_ptr<platform::Button>& button);
  // The line's colour; none: defaultColor().
  const platform::Color& solidColor() const { return solidColor_; }
  void setSolidColor(std::optional<platform::Color> color);
  // The wide stroke's colour (and the part of the line not yet animated); none:
  // defaultColor() at alpha 0.3.
  const platform::Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<platform::Color> color);
  bool fitBounds() const { return fitBounds_; }
  void setFitBounds(bool fit);
  // An HXDirectionsRendererFitMode.
  std::uint64_t fitMode() const { return fitMode_; }
  void setFitMode(std::uint64_t mode);
  // Margins, in points, kept free when the camera is fitted (80, 20, 20, 60 at first).
  const platform::EdgeInsets& edgeInsets() const { return edgeInsets_; }
  void setEdgeInsets(const platform::EdgeInsets& insets) { edgeInsets_ = insets; }
  // Images for the markers at leg ends: entry i belongs to the start of leg i, entry i + 1
  // to its end.
  const std::optional<Images>& actionPointImages() const { return actionPointImages_; }
  void setActionPointImages(std::optional<Images> images) { actionPointImages_ = std::move(images); }
  // Switches the names and icons of nearby locations on; refreshes them at once.
  std::shared_ptr<HXDirectionsRendererContextualInfoSettings> contextualInfoSettings() const {
    return contextualInfoSettings_;
  }
  void setContextualInfoSettings(const std::shared_ptr<HXDirectionsRendererContextualInfoSettings>& settings);

  // ---- drawing ----------------------------------------------------------------------------
  // Draws the current state 100 ms after the last request, unless the route was replaced
  // meanwhile.
  void throttledRerender();
  // Clears, then draws the current leg or step and posts the matching notification.
  void rerender();
  // Takes the line and the markers off the map and forgets the path and the nearby texts.
  void clear();
  bool isRenderingRoute() const { return isRenderingRoute_; }
  // The leg at the leg index, or none (no map, no route, index out of range).
  std::shared_ptr<HXRouteLeg> currentLeg() const;
  // The step of the current leg at the step index, or none.
  std::shared_ptr<HXRouteStep> currentStep() const;
  // The step whose end decides the floor reported for the drawn leg or step.
  std::shared_ptr<HXRouteStep> getStepThatDeterminesFloor() const;
  // The drawn path, built on first use after each clear.
  const platform::MapPath& gmsPath();
  // Appends a coordinate to a path being built, merging near-duplicates and nearly
  // straight runs.
  static void addCoordinateToPath(const platform::LocationCoordinate& coordinate, platform::MapPath& path);
  // The path with every inner corner rounded by a short curve.
  static platform::MapPath smoothenPathWithCoordinates(const platform::MapPath& path);
  // The same rounding measured in view points of the map's projection (curves start up to
  // 10 points from a corner); the path unchanged without a map or a projection.
  platform::MapPath smoothenPathWithScreenPoints(const platform::MapPath& path) const;
  // The floor last reported to the delegate; -999 when none.
  std::int32_t latestFloor() const { return latestFloor_; }
  std::shared_ptr<platform::Polyline> polyline() const { return polyline_; }
  std::shared_ptr<platform::Polyline> polylineStroke() const { return polylineStroke_; }
  std::shared_ptr<platform::Marker> nextRouteLegMarker() const { return nextRouteLegMarker_; }
  std::shared_ptr<platform::Marker> previousRouteLegMarker() const { return previousRouteLegMarker_; }
  // A marker was tapped (the notification's object): a leg marker fires its button.
  void markerTap(const platform::Notification& notification);
  // The buttons' title fonts scaled by the user's text-size step.
  void updateFonts();
  // "→" replaced by the localized "to".
  static std::string accessibilityLabelForButtonText(const std::string& text);

  // ---- camera -----------------------------------------------------------------------------
  // Moves the camera to show the path; sets mapAnimationDuration.
  void fitBoundsToPath(const platform::MapPath& path);
  // Seconds of the last camera move; 0 after clear.
  double mapAnimationDuration() const { return mapAnimationDuration_; }
  // Width and height in metres.
  static platform::Size sizeForCoordinateBounds(const platform::MapCoordinateBounds& bounds);
  // The heading of the path's first segment longer than `tolerance` metres; 0 when none.
  static double headingOfFirstStraightSegment(const platform::MapPath& path, double tolerance);
  // The middle of the path's bounds.
  static platform::LocationCoordinate centerOfPath(const platform::MapPath& path);
  // The middle of the path across `heading` and its width across it (+ 0.2 m).
  static PointDistanceResult centerAndWidthOfPathSeenFromHeading(double heading,
                                                                 const platform::MapPath& path);
  // A camera turned to `heading`, tilted 45 degrees, that shows the path inside the edge
  // insets.
  platform::CameraPosition getHeadedCameraPositionForPath(const platform::MapPath& path,
                                                          double heading) const;
  // Metres per screen point.
  static double groundResForLatitude(double latitude, double zoom);
  // The whole degrees the camera turns from `bearing` to `heading`, the shorter way round.
  static int turnDegrees(double bearing, double heading);
  // Seconds a camera move takes: by the zoom factor (0.3 to 1.0 s), plus 0.1 s per whole
  // 45 degrees of a turn of 46 degrees or more.
  static double cameraMoveDuration(double zoomFactor, int turnDegrees);

  // ---- diagnostics ------------------------------------------------------------------------
  // Shows the headed camera's geometry on the map with five labelled markers: "Center" at
  // `center`, "Left" and "Right" at the across result moved by its distance at heading
  // - 90 and + 90, "Top" and "Bottom" at the along result moved by its distance at
  // heading and heading + 180. The markers are made on the first call.
  void debugViz(const platform::LocationCoordinate& center, const PointDistanceResult& centerAndHeight,
                const PointDistanceResult& centerAndWidth, double heading);
  // A label view of 180 x 40 points showing `title`.
  static std::shared_ptr<platform::View> debugLabelWithTitle(const std::string& title);
  // The diagnostic markers in the order Center, Left, Right, Top, Bottom; empty before
  // the first debugViz.
  const std::vector<std::shared_ptr<platform::Marker>>& debugMarkers() const { return debugMarkers_; }

  // ---- stroke animation -------------------------------------------------------------------
  // Grows the solid line from the start of the path to its end over `seconds`, after the
  // camera move; every later draw replays it.
  void animate(double seconds);
  // Replays the stored animation, when there is one.
  void animate();
  double animationDuration() const { return animationDuration_; }
  void doAnimationStep();
  void resetPolylineAnimation();
  // Colours the line solid over `fraction` (clamped to 0..1) of the animated distance.
  void showAnimationStateForCompletionPercentage(float fraction);

  // ---- nearby locations -------------------------------------------------------------------
  // Looks up the locations nearest to the drawn path's ends (on the location service's
  // queue) and puts their names and icons on the markers once both ends are known.
  void updateLabelsFromNearbyLocations();
  // Locations of the settings' types and categories on the coordinate's floor within
  // maxDistance metres north, south, east and west; at most 50.
  std::shared_ptr<HXFilter> nearbyFilterFromCoordinate(const HXRouteCoordinate& coordinate) const;
  // Nearest to the point first.
  static std::vector<std::shared_ptr<HXLocation>> distanceSortedLocations(
      std::vector<std::shared_ptr<HXLocation>> locations, const HXRouteCoordinate& point);
  std::shared_ptr<platform::Image> nearbyStartIcon() const { return nearbyStartIcon_; }
  std::shared_ptr<platform::Image> nearbyEndIcon() const { return nearbyEndIcon_; }
  const std::optional<std::string>& nearbyStartLabel() const { return nearbyStartLabel_; }
  const std::optional<std::string>& nearbyEndLabel() const { return nearbyEndLabel_; }

 private:
  HXDirectionsRenderer();
  // The creation steps that need the shared renderer.
  void setUp();
  void setIsRenderingRoute(bool rendering);
  void renderLeg();
  void renderStep();
  // Both markers off the map; the floor reported; the path's label; the polylines; the
  // markers; the camera.
  void render(const std::string& accessibilityLabel, bool wholeLeg);
  void reportFloor();
  void setupPolylines(const platform::MapPath& path);
  void updateLabelsForLeg();
  void updateLabelsForStep();
  void adjustAnchorForRouteLegMarkers();
  // Puts the marker, with the button's picture as icon, at the path's first or last
  // coordinate.
  void showMarker(std::shared_ptr<platform::Marker>& marker, platform::Button& button,
                  const std::shared_ptr<platform::Image>& image, bool atEnd, platform::MapPoint anchor);
  bool isInBuilding(const HXPoint& point) const;
  // One end's nearest location answered for refresh `generation`.
  void takeNearbyLocation(std::uint64_t generation, bool start, const std::shared_ptr<HXLocation>& nearest);
  void nearbyEndDone(std::uint64_t generation);

  std::weak_ptr<HXDirectionsRendererDelegate> delegate_;
  std::shared_ptr<platform::MapView> map_;
  std::shared_ptr<HXRoute> route_;
  std::shared_ptr<platform::Button> nextRouteLegButton_;
  std::shared_ptr<platform::Button> previousRouteLegButton_;
  std::int64_t routeLegIndex_ = -1;
  std::int64_t routeStepIndex_ = -1;
  platform::Color solidColor_;
  platform::Color backgroundColor_;
  bool fitBounds_ = true;
  std::uint64_t fitMode_ = HXDirectionsRendererFitModeFirstStepAligned;
  platform::EdgeInsets edgeInsets_{80, 20, 20, 60};
  std::optional<Images> actionPointImages_;
  std::shared_ptr<HXDirectionsRendererContextualInfoSettings> contextualInfoSettings_;

  double mapAnimationDuration_ = 0;
  bool isRenderingRoute_ = false;
  // The leg whose drawing was last recorded in the usage log; none while nothing is drawn.
  std::weak_ptr<HXRouteLeg> loggedLeg_;
  std::shared_ptr<platform::Polyline> polyline_;
  std::shared_ptr<platform::Polyline> polylineStroke_;
  std::shared_ptr<platform::Marker> nextRouteLegMarker_;
  std::shared_ptr<platform::Marker> previousRouteLegMarker_;
  std::vector<std::shared_ptr<platform::Marker>> debugMarkers_;
  double animationDuration_ = 0;
  std::optional<platform::MonoTime> animationStartTime_;
  float animationDistance_ = 0;
  std::unique_ptr<platform::RepeatingTimer> polylineAnimationTimer_;
  // The animation's start after the camera move, and the second half of a headed move.
  platform::DelayedCall animationStart_;
  platform::DelayedCall secondCameraMove_;
  std::int32_t latestFloor_ = -999;
  platform::Font initialFontForPrevButton_;
  platform::Font initialFontForNextButton_;
  std::int64_t lastThrottledRerenderIndex_ = 0;
  std::shared_ptr<platform::Image> nearbyStartIcon_;
  std::shared_ptr<platform::Image> nearbyEndIcon_;
  std::optional<std::string> nearbyStartLabel_;
  std::optional<std::string> nearbyEndLabel_;
  // Counts nearby refreshes: answers of an earlier one are dropped.
  std::uint64_t nearbyGeneration_ = 0;
  int nearbyEndsPending_ = 0;
  std::optional<platform::MapPath> gmsPath_;
  std::string gmsPathAccessibilityLabel_;
  platform::ObserverToken markerTapObservation_;
};

}  // namespace corvella
