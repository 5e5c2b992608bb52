#pragma once
// What one marker redraw knows about one thing on the screen: a location's marker, a box
// along the drawn route leg, or a cluster marker.
//
// All records of one redraw live in one list, location records first, then route-line
// records, then cluster records; every record's tag is its index in that list (the
// location core's hit tester and clustering engine report records by tag).
//
// A redraw takes its records on the main thread, works on them on the marker redraw queue
// and applies them on the main thread again, one thread at a time. The values a record
// copies from the location and its marker when it is made (`priority`, `coordinate`, the
// icon's size and anchor) are what the redraw queue reads instead of the live objects.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Public/data/records/HXLocation.h"
#include "Public/routing/HXRouteLeg.h"
#include "core/records/display_records.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/location_coordinate.h"
#include "platform/mapkit/map_projection.h"

namespace corvella {

class HXLocationCluster;

class CORVELLA_EXPORT HXLocationDisplayMetadata {
 public:
  // The rank of a box along the drawn route leg.
  static constexpr std::int64_t kRouteLineRank = 99999999;
  // The rank the selected location's record gets.
  static constexpr std::int64_t kSelectedRank = 2147483647;
  // A route-line box is this wide and high, in points; the leg is cut into pieces no longer.
  static constexpr double kRouteLineBoxSize = 20;

  // A location record: the location's marker at `markerPoint`.
  static std::shared_ptr<HXLocationDisplayMetadata> newWithLocation(
      const std::shared_ptr<HXLocation>& location, const platform::Point& markerPoint, std::uint64_t tag,
      const std::optional<std::string>& clusteringId, std::optional<std::int64_t> displayRank);
  // A cluster record.
  static std::shared_ptr<HXLocationDisplayMetadata> newWithCluster(
      const std::shared_ptr<HXLocationCluster>& cluster, std::uint64_t tag,
      const std::optional<std::string>& clusteringId, std::optional<std::int64_t> displayRank);
  // A bare record: tag, point and rectangle, no rank and no clustering id.
  static std::shared_ptr<HXLocationDisplayMetadata> newWithTag(std::uint64_t tag,
                                                               const platform::Point& point,
                                                               const platform::Rect& rect);
  // The route-line records of a leg as drawn by the projection: boxes of 20 x 20 points at
  // most 20 points apart along every step's line, tags counted from `tagOffset`.
  static std::vector<std::shared_ptr<HXLocationDisplayMetadata>> metadataWithRouteLeg(
      const std::shared_ptr<HXRouteLeg>& leg, const platform::MapProjection& projection,
      std::uint64_t tagOffset);
  // Appends the points that cut the segment a-b into pieces of at most `minDivisionSize`:
  // a and the midpoint, then the same for each half; a segment that short adds nothing and
  // the end point b is never added.
  static void subdividePoints(const platform::Point& a, const platform::Point& b,
                              std::vector<platform::Point>& pointsForRoute, float minDivisionSize);

  HXLocationDisplayMetadata(const std::shared_ptr<HXLocation>& location, const platform::Point& markerPoint,
                            std::uint64_t tag, const std::optional<std::string>& clusteringId,
                            std::optional<std::int64_t> displayRank);

  const std::shared_ptr<HXLocation>& location() const { return location_; }
  std::uint64_t locationTag() const { return locationTag_; }

  const std::shared_ptr<HXRouteLeg>& routeLeg() const { return routeLeg_; }
  void setRouteLeg(const std::shared_ptr<HXRouteLeg>& leg) { routeLeg_ = leg; }
  const std::optional<std::string>& clusteringId() const { return clusteringId_; }
  void setClusteringId(const std::optional<std::string>& id) { clusteringId_ = id; }
  std::optional<std::int64_t> displayRank() const { return displayRank_; }
  void setDisplayRank(std::optional<std::int64_t> rank) { displayRank_ = rank; }
  double targetAlpha() const { return targetAlpha_; }
  void setTargetAlpha(double alpha) { targetAlpha_ = alpha; }
  std::shared_ptr<HXLocationCluster> cluster() const { return cluster_.lock(); }
  void setCluster(std::weak_ptr<HXLocationCluster> cluster) { cluster_ = std::move(cluster); }
  const platform::Point& markerPoint() const { return markerPoint_; }
  void setMarkerPoint(const platform::Point& point) { markerPoint_ = point; }
  const platform::Rect& markerImageRect() const { return markerImageRect_; }
  void setMarkerImageRect(const platform::Rect& rect) { markerImageRect_ = rect; }

  // Copied from the location when the record is made on the main thread: its area in
  // square metres, its priority (the area until the overlap ordering moves it) and the
  // position of its geometry; 0, 0 and the invalid coordinate without a location.
  double area() const { return area_; }
  double priority() const { return priority_; }
  void setPriority(double priority) { priority_ = priority; }
  const platform::LocationCoordinate& coordinate() const { return coordinate_; }

  // The record as the location core's marker record.
  CRCommon::LocationDisplayMetadata crLocationDisplayMetadata() const;
  // The same written over `core`, whose text keeps its memory: for a list of core records
  // made anew in place at every redraw.
  void writeCrLocationDisplayMetadata(CRCommon::LocationDisplayMetadata& core) const;
  // "<HXLocationDisplayMetadata 0x…: 'name', rect={{x, y}, {w, h}}, rank=…, clusteringId=…, a=…>"
  std::string debugDescription() const;

 private:
  std::shared_ptr<HXLocation> location_;
  std::shared_ptr<HXRouteLeg> routeLeg_;
  std::uint64_t locationTag_ = 0;
  std::optional<std::string> clusteringId_;
  std::optional<std::int64_t> displayRank_;
  double targetAlpha_ = 1.0;
  std::weak_ptr<HXLocationCluster> cluster_;
  platform::Point markerPoint_;
  platform::Rect markerImageRect_;
  double area_ = 0;
  double priority_ = 0;
  platform::LocationCoordinate coordinate_ = platform::kLocationCoordinateInvalid;
};

// "{{x, y}, {width, height}}", numbers in their shortest form.
CORVELLA_EXPORT std::string HXRectText(const platform::Rect& rect);

}  // namespace corvella
