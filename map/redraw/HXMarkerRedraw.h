#pragma once
// One marker redraw from its request to its apply step: the snapshot taken on the main
// thread (records, the markers they stand for, the camera's geometry), the work on the
// marker redraw queue (marker rectangles and target opacity, then clustering and hiding)
// and what the apply step on the main thread needs (the clusters to keep alive).
#include <cstdint>
#include <memory>
#include <vector>

#include "map/redraw/HXClusterMarkerIndex.h"
#include "map/redraw/HXLocationCluster.h"
#include "map/redraw/HXMarkerConflictStages.h"
#include "map/redraw/HXMarkerRedrawSnapshot.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_marker.h"
#include "platform/mapkit/map_projection.h"
#include "platform/mapkit/map_view.h"

namespace corvella {

class HXLocationMarkerManager;

// What the marker rectangles and opacities need of the camera, taken on the main thread.
struct CORVELLA_EXPORT HXRedrawCameraGeometry {
  // A viewing angle above this many degrees scales markers by their height in the view.
  static constexpr double kTiltThreshold = 20;
  // Markers fade with distance once the fade factor is below this (above 6.5 degrees).
  static constexpr double kFadeThreshold = 0.9;

  // The camera and projection of the map view now.
  static HXRedrawCameraGeometry ofMap(const platform::MapView& map);

  bool tilted = false;
  platform::Size viewSize;
  // The ground width across the middle of the view over that of its near (bottom) and far
  // (top) edge.
  double nearRatio = 1;
  double farRatio = 1;
  // 1 - viewing angle / 65.
  double fadeFactor = 1;
  platform::LocationCoordinate nearEdgeMidpoint;
  // The ground distance in metres from the near-left to the far-right corner; 0 without a
  // projection.
  double visibleDiagonal = 0;

  // How much larger a marker at `markerPoint` is drawn: above 1 near the bottom of a tilted
  // view, below 1 near its top, 1 within a tenth of the middle or without tilt.
  double scaleAt(const platform::Point& markerPoint) const;
  // The opacity a shown marker at `position` gets: 1, or under a tilt of more than 6.5
  // degrees less the farther it lies from the near edge, within [0, 1].
  double targetAlphaAt(const platform::LocationCoordinate& position) const;
};

// What the redraw queue reads of a location record's marker, copied on the main thread.
struct CORVELLA_EXPORT HXRedrawMarkerShape {
  // Zero without a marker or an icon.
  platform::Size iconSize;
  platform::Point groundAnchor;
  platform::LocationCoordinate position = platform::kLocationCoordinateInvalid;

  static HXRedrawMarkerShape ofMarker(const platform::Marker* marker);
};

struct CORVELLA_EXPORT HXMarkerRedraw {
  HXMarkerRedrawSnapshot snapshot;
  // Taken on the main thread: the projection when the redraw was asked for, whose markers
  // the records stand for.
  std::optional<platform::MapProjection> projection;
  std::shared_ptr<HXLocationMarkerManager> markerManager;
  // The markers of the first location records (by tag), found when the locations were
  // chosen, while the marker manager's table generation is still `knownMarkersGeneration`.
  std::shared_ptr<const std::vector<std::shared_ptr<platform::Marker>>> knownMarkers;
  std::uint64_t knownMarkersGeneration = 0;
  // The marker of each location record and its shape (by tag), found on the redraw queue.
  std::vector<std::shared_ptr<platform::Marker>> markers;
  std::vector<HXRedrawMarkerShape> shapes;
  HXRedrawCameraGeometry camera;
  // What the control's switches were when the redraw was asked for.
  bool clustering = false;
  bool hiding = false;
  bool hidingUnderRoute = false;
  bool ghosts = false;
  // The clusters of stage 2, kept until the apply step is done with them.
  std::vector<std::shared_ptr<HXLocationCluster>> clusters;
  // The cluster markers on the map when the redraw was asked for: their index when the
  // control knew it, else the markers, and the control's count of their changes then.
  std::shared_ptr<const HXClusterMarkerIndex> clusterMarkerIndexBefore;
  std::vector<std::shared_ptr<platform::Marker>> clusterMarkersBefore;
  std::uint64_t clusterMarkersGeneration = 0;
  // Worked out on the redraw queue: for each shown cluster record in order, the place of
  // the marker before it takes over (none: a new marker), and the index of the cluster
  // markers the apply step leaves on the map (one per shown cluster record, in order).
  std::vector<std::optional<std::size_t>> clusterMarkerTakeovers;
  std::shared_ptr<const HXClusterMarkerIndex> clusterMarkerIndexAfter;
};

// Finds each location record's marker (the known one while the marker table has forgotten
// none since, else looked up and made when missing) with its shape and screen point in the
// redraw's projection; a marker that is not on a map takes no part in clustering.
CORVELLA_EXPORT void HXResolveRedrawMarkers(HXMarkerRedraw& redraw);

// Stage 1: each location record gets its marker rectangle (scaled by the tilt, its anchor
// on the marker point) and its target opacity; a marker without an icon gets opacity 0 and
// no rectangle. False when the redraw was cancelled on the way.
CORVELLA_EXPORT bool HXMeasureMarkerRects(HXMarkerRedraw& redraw);

// Which cluster marker before each shown cluster record takes over, and the index of the
// cluster markers after the redraw.
CORVELLA_EXPORT void HXPlanClusterMarkers(HXMarkerRedraw& redraw);

// The work on the redraw queue: markers found, then stage 1 (rectangles and opacity),
// clustering when on, hiding by overlap, or else under the drawn route leg when that is
// on, then the cluster markers' takeovers. False when the redraw was cancelled: nothing
// of it may be applied.
CORVELLA_EXPORT bool HXRunMarkerRedraw(HXMarkerRedraw& redraw, const HXClusterSizing& sizing);

}  // namespace corvella
