/*
 * Works out where markers sit on screen, how opaque they are and which existing cluster markers
 * can be reused. The stages share one HXMarkerRedraw: resolving fills `markers` and `shapes` by
 * tag and sets the records' screen points, measuring combines these with the camera geometry and
 * writes rectangles and opacities into the records, and the overlap stages and the cluster plan
 * continue from there. This order is required, because each stage reads what earlier ones wrote.
 * Cancellation is checked during measuring and between later stages, and makes the run return
 * false.
 */
#include "map/redraw/HXMarkerRedraw.h"

#include <algorithm>
#include <cmath>

#include "map/markers/HXLocationMarkerManager.h"
#include "platform/mapkit/map_projection.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

namespace {

// Markers within this fraction of the half height from the middle keep their size.
constexpr double kUnscaledBand = 0.1;

// Answers the neutral ratio 1 when `whole` is zero, negative or NaN, or `part` is not finite, so a
// degenerate edge leaves marker sizes unchanged.
double ratioOf(double part, double whole) { return whole > 0 && std::isfinite(part) ? part / whole : 1; }

}  // namespace

HXRedrawCameraGeometry HXRedrawCameraGeometry::ofMap(const platform::MapView& map) {
  HXRedrawCameraGeometry geometry;
  const auto projection = map.projection();
  const double angle = map.camera().viewingAngle;
  geometry.tilted = angle > kTiltThreshold;
  geometry.fadeFactor = 1 - angle / platform::kMaxViewingAngle;
  geometry.viewSize = projection.viewSize();
  // The defaults then stand, ratios of 1 and a diagonal of 0, with which scaleAt and targetAlphaAt
  // both answer 1.
  if (!projection.hasSize()) return geometry;
  const auto region = projection.visibleRegion();
  const double W = geometry.viewSize.width;
  const double H = geometry.viewSize.height;
  const double farWidth = platform::geometryDistance(region.farLeft, region.farRight);
  const double nearWidth = platform::geometryDistance(region.nearLeft, region.nearRight);
  const double middleWidth = platform::geometryDistance(projection.coordinateForPoint({0, H * 0.5}),
                                                        projection.coordinateForPoint({W - 1, H * 0.5}));
  // With 100 m across the middle, 80 m across the near edge and 200 m across the far edge, the
  // ratios are 1.25 and 0.5.
  geometry.nearRatio = ratioOf(middleWidth, nearWidth);
  geometry.farRatio = ratioOf(middleWidth, farWidth);
  geometry.nearEdgeMidpoint = platform::geometryInterpolate(region.nearLeft, region.nearRight, 0.5);
  geometry.visibleDiagonal = platform::geometryDistance(region.nearLeft, region.farRight);
  return geometry;
}

double HXRedrawCameraGeometry::scaleAt(const platform::Point& markerPoint) const {
  if (!tilted || !(viewSize.height > 0)) return 1;
  // -1 at the top edge, +1 at the bottom.
  const double t = 2 * (markerPoint.y - viewSize.height * 0.5) / viewSize.height;
  // Runs linearly towards nearRatio at the bottom edge: with nearRatio 1.25, a point at t = 0.5
  // gets 1.125. The branch below mirrors this, reaching farRatio at t = -1.
  if (t > kUnscaledBand) return t * (nearRatio - 1.0) + 1.0;
  if (t < -kUnscaledBand) return t * (1.0 - farRatio) + 1.0;
  return 1;
}

double HXRedrawCameraGeometry::targetAlphaAt(const platform::LocationCoordinate& position) const {
  // Without a ground diagonal there is no distance to fade by.
  if (!(fadeFactor < kFadeThreshold) || !(visibleDiagonal > 0)) return 1;
  const double d = platform::geometryDistance(nearEdgeMidpoint, position);
  // With a fade factor of 0.5, a marker three quarters of the diagonal away gets 0.4 + 0.25 + 0.2
  // = 0.85, while one at the near edge reaches 1.6 and is clamped to 1.
  const double alpha = static_cast<float>(0.8 * fadeFactor + (1 - d / visibleDiagonal) + 0.2);
  // Must come before the clamp, which would let a NaN through.
  if (!std::isfinite(alpha)) return 1;
  return std::clamp(alpha, 0.0, 1.0);
}

HXRedrawMarkerShape HXRedrawMarkerShape::ofMarker(const platform::Marker* marker) {
  HXRedrawMarkerShape shape;
  if (!marker) return shape;
  // A marker without an image or view of its own has nothing to show.
  const auto read = marker->shape();
  shape.iconSize = read.ownIconSize;
  shape.groundAnchor = read.groundAnchor;
  shape.position = read.position;
  return shape;
}

void HXResolveRedrawMarkers(HXMarkerRedraw& redraw) {
  const auto& records = redraw.snapshot.records;
  // Both vectors cover the whole record list so that a tag can index them directly; entries of
  // records without a location stay empty.
  redraw.markers.assign(records.size(), nullptr);
  redraw.shapes.assign(records.size(), {});
  const bool knownValid = redraw.knownMarkers && redraw.markerManager &&
                          redraw.markerManager->markerTableGeneration() == redraw.knownMarkersGeneration;
  const std::size_t known = knownValid ? redraw.knownMarkers->size() : 0;
  for (const auto& record : records) {
    if (!record->location()) continue;
    const auto tag = record->locationTag();
    std::shared_ptr<platform::Marker> marker;
    if (tag < known) marker = (*redraw.knownMarkers)[tag];
    // Also covers a known list that holds no marker at this tag.
    if (!marker && redraw.markerManager) marker = redraw.markerManager->markerForLocation(record->location());
    redraw.shapes[tag] = HXRedrawMarkerShape::ofMarker(marker.get());
    if (marker && redraw.projection)
      record->setMarkerPoint(redraw.projection->pointForCoordinate(redraw.shapes[tag].position));
    if (!marker || !marker->map()) record->setClusteringId(std::nullopt);
    redraw.markers[tag] = std::move(marker);
  }
}

void HXPlanClusterMarkers(HXMarkerRedraw& redraw) {
  std::vector<std::shared_ptr<HXLocationCluster>> shown;
  for (const auto& record : redraw.snapshot.records) {
    if (!record->location() && record->targetAlpha() > 0)
      if (auto cluster = record->cluster()) shown.push_back(std::move(cluster));
  }
  if (redraw.clusterMarkerIndexBefore) {
    redraw.clusterMarkerTakeovers = redraw.clusterMarkerIndexBefore->takeovers(shown);
  } else {
    redraw.clusterMarkerTakeovers =
        HXClusterMarkerIndex::ofMarkers(redraw.clusterMarkersBefore).takeovers(shown);
  }
  // Moves `shown` away, so the takeovers above have to be computed first.
  redraw.clusterMarkerIndexAfter = std::make_shared<const HXClusterMarkerIndex>(std::move(shown));
}

bool HXMeasureMarkerRects(HXMarkerRedraw& redraw) {
  auto& snapshot = redraw.snapshot;
  for (const auto& record : snapshot.records) {
    if (snapshot.isCancelled()) return false;
    if (!record->location()) continue;
    const auto tag = record->locationTag();
    const HXRedrawMarkerShape none;
    const auto& shape = tag < redraw.shapes.size() ? redraw.shapes[tag] : none;
    const double scale = redraw.camera.scaleAt(record->markerPoint());
    const double w = shape.iconSize.width * scale;
    const double h = shape.iconSize.height * scale;
    // Written as negated comparisons so that a NaN size is treated like an empty one.
    if (!(w > 0) || !(h > 0)) {
      record->setTargetAlpha(0);
      continue;
    }
    const auto& at = record->markerPoint();
    // A 40 by 20 icon at scale 1 with anchor (0.5, 1) on the point (100, 200) gets its origin at
    // (80, 180).
    const platform::Rect rect{{at.x - w * shape.groundAnchor.x, at.y - h * shape.groundAnchor.y}, {w, h}};
    record->setMarkerImageRect(rect);
    record->setTargetAlpha(redraw.camera.targetAlphaAt(shape.position));
  }
  return true;
}

bool HXRunMarkerRedraw(HXMarkerRedraw& redraw, const HXClusterSizing& sizing) {
  auto& snapshot = redraw.snapshot;
  HXResolveRedrawMarkers(redraw);
  if (!HXMeasureMarkerRects(redraw)) return false;
  HXMarkerOverlapWork overlapWork;
  if (redraw.clustering) redraw.clusters = HXClusterOverlappingMarkers(snapshot, sizing, &overlapWork);
  if (snapshot.isCancelled()) return false;
  if (redraw.hiding) {
    if (!HXHideOverlappingMarkers(snapshot, &overlapWork)) return false;
  } else if (snapshot.renderedRouteLeg && redraw.hidingUnderRoute) {
    if (!HXHideMarkersUnderRoute(snapshot, &overlapWork)) return false;
  }
  if (snapshot.isCancelled()) return false;
  // Comes last because it picks cluster records by the target opacity the earlier stages leave.
  HXPlanClusterMarkers(redraw);
  return true;
}

}  // namespace corvella
