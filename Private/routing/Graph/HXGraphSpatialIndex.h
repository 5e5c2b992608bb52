#pragma once
// Nearest-first candidates for the route graph's position queries. Nodes and edges are
// kept in R-trees per floor (and one for all floors) in a plane of metres around the
// network; candidates come out by their distance in that plane, which stays within a few
// per cent of the distance on the ground for a network of venue size. The caller measures
// each candidate exactly and stops once the plane says no further one can come nearer
// (tellsNoneNearerThan). Positions the plane cannot stand for (far away, near the poles,
// not numbers) are answered by a plain pass over everything instead (usable() false).
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/mapkit/location_coordinate.h"

namespace corvella {

class HXGraphSpatialIndex {
 public:
  // A floor index that stands for every floor.
  static constexpr std::int64_t kAllFloors = std::numeric_limits<std::int64_t>::max();

  struct Entry {
    platform::LocationCoordinate a;  // a node's position, or an edge's first end
    platform::LocationCoordinate b;  // an edge's second end (a node: the same as a)
    std::int64_t floorA = 0;
    std::int64_t floorB = 0;
    std::uint32_t tag = 0;  // the caller's number for the entry
  };

  explicit HXGraphSpatialIndex(const std::vector<Entry>& entries);
  ~HXGraphSpatialIndex();

  // Whether the index can answer near the position; a caller passes over everything when not.
  bool usable(const platform::LocationCoordinate& position) const;
  // Calls visit(tag) for the entries on the floor (an edge when one of its ends is), in
  // increasing distance in the plane, until visit answers false.
  void visitNearest(const platform::LocationCoordinate& position, std::int64_t floor,
                    const std::function<bool(std::uint32_t tag, double planeDistance)>& visit) const;
  // Whether an entry at `planeDistance` in the plane lies on the ground beyond `metres`.
  static bool tellsNoneNearerThan(double planeDistance, double metres);
  // Metres per degree of latitude and of longitude at a latitude, on the WGS 84 ellipsoid.
  static std::pair<double, double> metresPerDegree(double latitude);

 private:
  struct Trees;
  std::unique_ptr<Trees> trees_;
};

}  // namespace corvella
