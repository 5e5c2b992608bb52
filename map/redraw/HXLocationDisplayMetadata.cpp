/*
 * Makes the records a marker redraw works on and writes them out in the location core's form. The
 * constructor copies a location's values once; cluster and route-line records are built without a
 * location and then filled in by their factories. A route leg goes through several steps: its line
 * is projected to screen points, each segment is clipped to the surroundings of the view and
 * halved until short enough, and each resulting point becomes the centre of one box.
 */
#include "map/redraw/HXLocationDisplayMetadata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "map/redraw/HXLocationCluster.h"
#include "platform/foundation/number_text.h"

namespace corvella {

namespace {

// Route lines are cut into boxes only where they can be seen: within the view and this
// many points around it.
constexpr double kRouteClipMargin = 100;
// No leg gives more boxes than this to one redraw.
constexpr std::size_t kMaxRouteLineRecords = 20000;

// Cuts the segment a-b to the rectangle (Liang-Barsky); false when none of it lies inside.
bool clipSegment(platform::Point& a, platform::Point& b, const platform::Rect& r) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  double t0 = 0;
  double t1 = 1;
  // A point a + t * (dx, dy) is inside edge i when p[i] * t <= q[i], so each edge narrows the kept
  // range t0..t1. For a.x = -300, b.x = 500 and minX = -100, p[0] = -800 and q[0] = -200 give t0 =
  // 0.25, and the start moves to x = -100.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.minX(), r.maxX() - a.x, a.y - r.minY(), r.maxY() - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so there is no crossing to divide for: it is wholly
    // outside or the edge sets no limit.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, which raises t0; a positive one
    // means it leaves, which lowers t1.
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // Both ends are worked out from the original a before either is overwritten.
  const platform::Point start{a.x + t0 * dx, a.y + t0 * dy};
  const platform::Point end{a.x + t1 * dx, a.y + t1 * dy};
  a = start;
  b = end;
  return true;
}

platform::LocationCoordinate coordinateOf(const HXLocation& location) {
  const auto point = location.geometry();
  if (!point) return platform::kLocationCoordinateInvalid;
  return {point->lat(), point->lng()};
}

}  // namespace

HXLocationDisplayMetadata::HXLocationDisplayMetadata(const std::shared_ptr<HXLocation>& location,
                                                     const platform::Point& markerPoint, std::uint64_t tag,
                                                     const std::optional<std::string>& clusteringId,
                                                     std::optional<std::int64_t> displayRank)
    : location_(location),
      locationTag_(tag),
      clusteringId_(clusteringId),
      displayRank_(displayRank),
      markerPoint_(markerPoint) {
  if (location_) {
    area_ = location_->area();
    // Needs area_ set on the line before, as a location without a priority starts with its area.
    priority_ = location_->priority().value_or(area_);
    coordinate_ = coordinateOf(*location_);
  }
}

std::shared_ptr<HXLocationDisplayMetadata> HXLocationDisplayMetadata::newWithLocation(
    const std::shared_ptr<HXLocation>& location, const platform::Point& markerPoint, std::uint64_t tag,
    const std::optional<std::string>& clusteringId, std::optional<std::int64_t> displayRank) {
  return std::make_shared<HXLocationDisplayMetadata>(location, markerPoint, tag, clusteringId, displayRank);
}

std::shared_ptr<HXLocationDisplayMetadata> HXLocationDisplayMetadata::newWithCluster(
    const std::shared_ptr<HXLocationCluster>& cluster, std::uint64_t tag,
    const std::optional<std::string>& clusteringId, std::optional<std::int64_t> displayRank) {
  auto record =
      std::make_shared<HXLocationDisplayMetadata>(nullptr, platform::Point{}, tag, clusteringId, displayRank);
  // Held weakly: the record does not keep the cluster alive, and cluster() gives null once its
  // owners let go.
  record->cluster_ = cluster;
  if (cluster) {
    record->markerPoint_ = cluster->clusterPosition();
    record->markerImageRect_ = cluster->clusterRect();
  }
  return record;
}

std::shared_ptr<HXLocationDisplayMetadata> HXLocationDisplayMetadata::newWithTag(std::uint64_t tag,
                                                                                 const platform::Point& point,
                                                                                 const platform::Rect& rect) {
  auto record = std::make_shared<HXLocationDisplayMetadata>(nullptr, point, tag, std::nullopt, std::nullopt);
  record->markerImageRect_ = rect;
  return record;
}

void HXLocationDisplayMetadata::subdividePoints(const platform::Point& a, const platform::Point& b,
                                                std::vector<platform::Point>& pointsForRoute,
                                                float minDivisionSize) {
  const float dx = static_cast<float>(b.x - a.x);
  const float dy = static_cast<float>(b.y - a.y);
  const float squared = dx * dx + dy * dy;
  // Both tests are negated so that a NaN length also ends the recursion, as does a square that
  // overflows to infinity.
  if (!(squared > minDivisionSize * minDivisionSize) || !(squared < std::numeric_limits<float>::max()))
    return;
  // Counts the points already in the list, so segments sharing one list share the limit.
  if (pointsForRoute.size() >= kMaxRouteLineRecords) return;
  const platform::Point mid{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
  // Start points recur at each level: from x = 0 to 50 with a limit of 20 the list becomes 0, 25,
  // 0, 12.5, 25, 37.5. The points are therefore neither unique nor in order along the line.
  pointsForRoute.push_back(a);
  pointsForRoute.push_back(mid);
  subdividePoints(a, mid, pointsForRoute, minDivisionSize);
  subdividePoints(mid, b, pointsForRoute, minDivisionSize);
}

std::vector<std::shared_ptr<HXLocationDisplayMetadata>> HXLocationDisplayMetadata::metadataWithRouteLeg(
    const std::shared_ptr<HXRouteLeg>& leg, const platform::MapProjection& projection,
    std::uint64_t tagOffset) {
  std::vector<std::shared_ptr<HXLocationDisplayMetadata>> records;
  if (!leg || !projection.hasSize()) return records;
  const auto size = projection.viewSize();
  // The second pair is a size, hence twice the margin: a view 400 wide gives x from -100 to 500.
  const platform::Rect visible{{-kRouteClipMargin, -kRouteClipMargin},
                               {size.width + 2 * kRouteClipMargin, size.height + 2 * kRouteClipMargin}};
  std::vector<platform::Point> points;
  for (const auto& step : leg->steps()) {
    if (!step) continue;
    const auto& line = step->geometry();
    for (std::size_t i = 1; i < line.size(); ++i) {
      // A missing point drops both segments that touch it, so no boxes bridge the gap.
      if (!line[i - 1] || !line[i]) continue;
      auto a = projection.pointForCoordinate({line[i - 1]->lat(), line[i - 1]->lng()});
      auto b = projection.pointForCoordinate({line[i]->lat(), line[i]->lng()});
      // Clipping can't reject NaN, because its comparisons with NaN are all false.
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
      if (!clipSegment(a, b, visible)) continue;
      subdividePoints(a, b, points, static_cast<float>(kRouteLineBoxSize));
    }
  }
  records.reserve(points.size());
  const double half = kRouteLineBoxSize / 2;
  for (const auto& p : points) {
    // The tag is read before the record is appended, so tags run on without gaps: offset 50 gives
    // 50, 51 and so on. A point at 100, 40 gets a box from 90, 30 to 110, 50.
    auto record = newWithTag(tagOffset + records.size(), p,
                             {{p.x - half, p.y - half}, {kRouteLineBoxSize, kRouteLineBoxSize}});
    record->displayRank_ = kRouteLineRank;
    // A non-null leg is what marks a record as route line in the hiding stages.
    record->routeLeg_ = leg;
    records.push_back(std::move(record));
  }
  return records;
}

CRCommon::LocationDisplayMetadata HXLocationDisplayMetadata::crLocationDisplayMetadata() const {
  CRCommon::LocationDisplayMetadata core;
  writeCrLocationDisplayMetadata(core);
  return core;
}

void HXLocationDisplayMetadata::writeCrLocationDisplayMetadata(
    CRCommon::LocationDisplayMetadata& core) const {
  core.locationTag = static_cast<std::int32_t>(locationTag_);
  core.markerPoint = {markerPoint_.x, markerPoint_.y};
  if (clusteringId_) {
    core.clusteringId.assign(*clusteringId_);
  } else {
    // The target may still hold the text of an earlier redraw, so a missing id has to clear it.
    core.clusteringId.clear();
  }
  // A missing rank counts as 0. Clamping keeps the order of large ranks: 3000000000 becomes
  // 2147483647, where a plain narrowing would turn it negative.
  core.displayRank = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(displayRank_.value_or(0), std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
  core.markerImageRect = {markerImageRect_.origin.x, markerImageRect_.origin.y, markerImageRect_.size.width,
                          markerImageRect_.size.height};
  core.targetAlpha = static_cast<float>(targetAlpha_);
  core.coordinate = {coordinate_.latitude, coordinate_.longitude};
}

std::string HXRectText(const platform::Rect& rect) {
  return "{{" + platform::formatShortest(rect.origin.x) + ", " + platform::formatShortest(rect.origin.y) +
         "}, {" + platform::formatShortest(rect.size.width) + ", " +
         platform::formatShortest(rect.size.height) + "}}";
}

std::string HXLocationDisplayMetadata::debugDescription() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  // A record without a location prints an empty name, and a missing rank prints as (null) to tell
  // it from a rank of 0.
  return std::string("<HXLocationDisplayMetadata ") + address + ": '" + (location_ ? location_->name() : "") +
         "', rect=" + HXRectText(markerImageRect_) +
         ", rank=" + (displayRank_ ? std::to_string(*displayRank_) : std::string("(null)")) +
         ", clusteringId=" + clusteringId_.value_or("(null)") +
         ", a=" + platform::formatShortest(targetAlpha_) + ">";
}

}  // namespace corvella
