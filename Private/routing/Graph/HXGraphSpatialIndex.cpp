/*
 * Finds the entries nearest to a position with R-trees over their bounding boxes, laid out in
 * metres on a flat plane around the network's centre. The constructor builds one tree of all
 * entries and one for each floor, or none at all when the network does not suit the plane. Callers
 * ask usable first, since visitNearest reads the trees without checking. It hands out tags by
 * growing distance until the visitor answers false, and tellsNoneNearerThan turns such a distance
 * into a bound on the ground.
 */
#include "Private/routing/Graph/HXGraphSpatialIndex.h"

#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cmath>
#include <numbers>

namespace corvella {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using PlanePoint = bg::model::point<double, 2, bg::cs::cartesian>;
using PlaneBox = bg::model::box<PlanePoint>;
using Value = std::pair<PlaneBox, std::uint32_t>;
using Tree = bgi::rtree<Value, bgi::rstar<16>>;

// Beyond this many degrees from the network's centre the plane no longer stands for the
// ground within kPlaneError.
constexpr double kMaxSpanDegrees = 0.2;
// One longitude scale serves the whole network, and it fits worse towards the poles: from 80 to
// 80.2 degrees the cosine falls by about 2%, from 89 to 89.2 by about 20%.
constexpr double kMaxLatitude = 80;
// How far, at most, a distance in the plane is off the distance on the ground.
constexpr double kPlaneError = 0.05;
// How many entries a lookup takes from the tree at first.
constexpr std::size_t kFirstBatch = 32;

}  // namespace

struct HXGraphSpatialIndex::Trees {
  platform::LocationCoordinate centre;
  double metresPerLatitude = 0;
  double metresPerLongitude = 0;
  Tree all;
  std::map<std::int64_t, Tree> byFloor;

  // x runs east and y north, so longitude comes first here, unlike in the coordinate.
  PlanePoint plane(const platform::LocationCoordinate& c) const {
    return {(c.longitude - centre.longitude) * metresPerLongitude,
            (c.latitude - centre.latitude) * metresPerLatitude};
  }
  bool near(const platform::LocationCoordinate& c) const {
    return std::fabs(c.latitude - centre.latitude) <= kMaxSpanDegrees &&
           std::fabs(c.longitude - centre.longitude) <= kMaxSpanDegrees;
  }
};

HXGraphSpatialIndex::HXGraphSpatialIndex(const std::vector<Entry>& entries) {
  if (entries.empty()) return;
  double south = entries[0].a.latitude, north = south, west = entries[0].a.longitude, east = west;
  for (const auto& entry : entries) {
    for (const auto& c : {entry.a, entry.b}) {
      // Tested for each point because the bounds would not show a NaN: std::min and std::max keep
      // their first argument when the second is one.
      if (!std::isfinite(c.latitude) || !std::isfinite(c.longitude)) return;
      south = std::min(south, c.latitude), north = std::max(north, c.latitude);
      west = std::min(west, c.longitude), east = std::max(east, c.longitude);
    }
  }
  auto trees = std::make_unique<Trees>();
  trees->centre = {(south + north) / 2, (west + east) / 2};
  // The two corners bound every entry. Latitudes 53.0 to 53.3 lie 0.15 from their centre and fit;
  // 53.0 to 53.5 lie 0.25 away, and no index is built.
  if (!trees->near({south, west}) || !trees->near({north, east}) ||
      std::fabs(trees->centre.latitude) > kMaxLatitude)
    return;
  std::tie(trees->metresPerLatitude, trees->metresPerLongitude) = metresPerDegree(trees->centre.latitude);

  std::vector<Value> all;
  std::map<std::int64_t, std::vector<Value>> byFloor;
  all.reserve(entries.size());
  for (const auto& entry : entries) {
    PlaneBox box;
    bg::envelope(bg::model::segment<PlanePoint>(trees->plane(entry.a), trees->plane(entry.b)), box);
    all.emplace_back(box, entry.tag);
    byFloor[entry.floorA].emplace_back(box, entry.tag);
    // An entry between two floors is found from either; one on a single floor must not enter its
    // tree twice.
    if (entry.floorB != entry.floorA) byFloor[entry.floorB].emplace_back(box, entry.tag);
  }
  trees->all = Tree(all);
  for (auto& [floor, values] : byFloor) trees->byFloor.emplace(floor, Tree(values));
  // Set last, so after any early return usable answers false.
  trees_ = std::move(trees);
}

HXGraphSpatialIndex::~HXGraphSpatialIndex() = default;

bool HXGraphSpatialIndex::usable(const platform::LocationCoordinate& position) const {
  return trees_ && std::isfinite(position.latitude) && std::isfinite(position.longitude) &&
         trees_->near(position);
}

void HXGraphSpatialIndex::visitNearest(const platform::LocationCoordinate& position, std::int64_t floor,
                                       const std::function<bool(std::uint32_t, double)>& visit) const {
  const Tree* tree = &trees_->all;
  if (floor != kAllFloors) {
    const auto found = trees_->byFloor.find(floor);
    // A floor without entries gets no visits, rather than those of other floors.
    if (found == trees_->byFloor.end()) return;
    tree = &found->second;
  }
  const PlanePoint at = trees_->plane(position);
  // The nearest few first; more, further out, only when the visitor asks for them. A
  // query for k entries costs in k, so asking for all at once would cost a pass.
  std::vector<bool> visited;
  std::size_t visitedCount = 0;
  std::vector<Value> batch;
  // Each round asks again from the start with k at 32, 128, 512 and so on; the visited flags keep
  // earlier tags from being handed out twice.
  for (std::size_t k = kFirstBatch;; k *= 4) {
    batch.clear();
    tree->query(bgi::nearest(at, static_cast<unsigned>(std::min(k, tree->size()))),
                std::back_inserter(batch));
    std::vector<std::pair<double, const Value*>> ordered;
    ordered.reserve(batch.size());
    // This is the distance to the box, which is never more than that to the segment inside it; a
    // position beside a slanting segment can be at 0.
    for (const auto& value : batch) ordered.emplace_back(bg::distance(at, value.first), &value);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, value] : ordered) {
      // The flags are indexed by tag, so their number follows the largest tag met, not the count
      // of entries.
      if (value->second >= visited.size()) visited.resize(value->second + 1, false);
      if (visited[value->second]) continue;
      visited[value->second] = true;
      ++visitedCount;
      if (!visit(value->second, distance)) return;
    }
    // A short batch means the tree is used up. The second test spares another query when the tree
    // holds exactly k entries, such as 32.
    if (batch.size() < k || visitedCount >= tree->size()) return;
  }
}

// Uses the ellipsoid's radii of curvature along the meridian and along the parallel. At the
// equator w is 1, giving about 110574 metres for a degree of latitude and 111319 for one of
// longitude.
std::pair<double, double> HXGraphSpatialIndex::metresPerDegree(double latitude) {
  constexpr double a = 6378137.0;
  constexpr double e2 = 0.00669437999014;
  const double phi = latitude * std::numbers::pi / 180;
  const double w = 1 - e2 * std::sin(phi) * std::sin(phi);
  const double meridional = a * (1 - e2) / (w * std::sqrt(w));
  const double parallel = a / std::sqrt(w) * std::cos(phi);
  return {meridional * std::numbers::pi / 180, parallel * std::numbers::pi / 180};
}

bool HXGraphSpatialIndex::tellsNoneNearerThan(double planeDistance, double metres) {
  // With 100 metres asked, a plane distance of 106 gives about 100.95 and answers true, while 104
  // gives about 99.05 and leaves it open.
  return planeDistance / (1 + kPlaneError) > metres;
}

}  // namespace corvella
