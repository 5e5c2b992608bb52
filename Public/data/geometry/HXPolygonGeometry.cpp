/*
 * Builds a polygon from JSON rings and answers containment, nearest-point and segment questions
 * about it. The makers all end in build, which turns coordinates_ into paths_, the box and the
 * area. The geometric queries then use paths_ alone, where index 0 is the outer ring and the later
 * entries are holes, while path and holes return the raw JSON. The core polygon is derived from
 * paths_ once, on first request, so paths_ must not change after that.
 */
#include "Public/data/geometry/HXPolygonGeometry.h"

#include <algorithm>
#include <utility>

#include "Private/data/geometry/HXGeometryFormatting.h"
#include "Public/data/geometry/HXGeometryContainmentMetadata.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/data/geometry/HXPoint.h"
#include "platform/foundation/number_text.h"
#include "platform/mapkit/map_coordinate_bounds.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

namespace JsonMappingError = corvella::platform::JsonMappingError;
using corvella::platform::jsonMappingError;
using Coordinate = HXPolygonGeometry::Coordinate;
using MapPath = HXPolygonGeometry::MapPath;

namespace {
// Calls `edge(a, b)` for every pair of consecutive coordinates of the ring, then for the
// closing edge from the last coordinate back to the first when the ring does not repeat
// its first position (GeoJSON rings do; rings built in code may not). Stops early when
// `edge` returns false.
template <class Edge>
void forEachRingEdge(const MapPath& ring, Edge edge) {
  const auto& vertices = ring.coordinates();
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    if (!edge(vertices[i - 1], vertices[i])) return;
  }
  // The corners A, B, C give the edges AB, BC and CA whether or not A is repeated at the end. With
  // two vertices a closing edge would only retrace the single segment, and one vertex yields no
  // edge at all.
  if (vertices.size() >= 3 && !HXGeometryHelper::coordinate(vertices.front(), vertices.back())) {
    edge(vertices.back(), vertices.front());
  }
}

CRCommon::Path corePath(const MapPath& ring, bool reversed) {
  CRCommon::Path path;
  path.coordinates.reserve(ring.count());
  for (const auto& c : ring.coordinates()) path.coordinates.push_back({c.latitude, c.longitude});
  if (reversed) std::reverse(path.coordinates.begin(), path.coordinates.end());
  return path;
}
}  // namespace

std::optional<MapPath> HXPolygonGeometry::pathFromCoordinateArray(const nlohmann::json& ring) {
  if (!ring.is_array()) return std::nullopt;
  std::vector<Coordinate> coordinates;
  coordinates.reserve(ring.size());
  for (const auto& position : ring) {
    if (!position.is_array() || position.size() < 2 || !position[0].is_number() || !position[1].is_number()) {
      // One unreadable position rejects the whole ring, because leaving it out would silently
      // change the shape. An empty ring is not an error here and becomes an empty path.
      return std::nullopt;
    }
    // The order is swapped: the position [10, 50] becomes latitude 50, longitude 10. Values after
    // the second are ignored.
    coordinates.push_back({position[1].get<double>(), position[0].get<double>()});
  }
  return MapPath(std::move(coordinates));
}

bool HXPolygonGeometry::build(HXError* error) {
  paths_.clear();
  for (std::size_t i = 0; i < coordinates_.size(); ++i) {
    auto path = pathFromCoordinateArray(coordinates_[i]);
    if (!path) {
      if (error) {
        *error = jsonMappingError(JsonMappingError::InvalidData, "A polygon ring is not a list of positions.",
                                  "coordinates." + std::to_string(i));
      }
      return false;
    }
    paths_.push_back(std::make_shared<const MapPath>(std::move(*path)));
  }
  // A polygon without an outer ring gets the empty box [180, 90, -180, -90], the same as
  // an empty multipolygon, so that boxes unite without special cases.
  const corvella::platform::MapCoordinateBounds bounds =
      paths_.empty() ? corvella::platform::MapCoordinateBounds()
                     : corvella::platform::MapCoordinateBounds(*paths_[0]);
  if (bounds.isValid()) {
    bbox_ = std::vector<double>{bounds.southWest().longitude, bounds.southWest().latitude,
                                bounds.northEast().longitude, bounds.northEast().latitude};
  } else {
    bbox_ = std::vector<double>{180, 90, -180, -90};
  }
  double area = 0;
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    const double ringArea = corvella::platform::geometryArea(*paths_[i]);
    // An outer ring of 100 with holes of 10 and 5 gives 85. Holes that together exceed the outer
    // ring would go negative, which the max below turns into 0.
    area += i == 0 ? ringArea : -ringArea;
  }
  area_ = std::max(area, 0.0);
  return true;
}

std::shared_ptr<HXPolygonGeometry> HXPolygonGeometry::initWithCoordinates(const nlohmann::json& rings,
                                                                          HXError* error) {
  // The empty list has to be refused here, since build accepts one and would produce a polygon
  // without rings.
  if (!rings.is_array() || rings.empty()) {
    if (error)
      *error = jsonMappingError(JsonMappingError::InvalidData, "A polygon needs a non-empty list of rings.");
    return nullptr;
  }
  auto polygon = std::make_shared<HXPolygonGeometry>();
  polygon->coordinates_ = rings;
  if (!polygon->build(error)) return nullptr;
  return polygon;
}

std::shared_ptr<HXPolygonGeometry> HXPolygonGeometry::initWithDictionary(const nlohmann::json& object,
                                                                         HXError* error) {
  return readDictionary(object, nullptr, error);
}

std::shared_ptr<HXPolygonGeometry> HXPolygonGeometry::initWithDictionary(nlohmann::json&& object,
                                                                         HXError* error) {
  const auto found = object.is_object() ? object.find("coordinates") : object.end();
  // With no list to take over, the ordinary mapping handles the object and reports whatever is
  // wrong with it.
  if (found == object.end() || !found->is_array()) return readDictionary(object, nullptr, error);
  return readDictionary(object, &*found, error);
}

std::shared_ptr<HXPolygonGeometry> HXPolygonGeometry::readDictionary(const nlohmann::json& object,
                                                                     nlohmann::json* coordinates,
                                                                     HXError* error) {
  const nlohmann::json* type = corvella::platform::jsonValueAtKeyPath(object, "type");
  if (!type || !type->is_string() || type->get_ref<const std::string&>() != "Polygon") {
    if (error)
      *error = jsonMappingError(JsonMappingError::InvalidData, "The geometry is not a \"Polygon\".", "type");
    return nullptr;
  }
  // Coordinates taken over are known to be a list: the mapping reads the rest.
  static const auto withoutCoordinates = HXGeometry::jsonMapping().without("coordinates");
  auto polygon = std::make_shared<HXPolygonGeometry>();
  if (!corvella::platform::fillJsonFields(static_cast<HXGeometry&>(*polygon),
                                          coordinates ? withoutCoordinates : HXGeometry::jsonMapping(),
                                          object, error))
    return nullptr;
  // The pointer leads into the same object the mapping has just read, so the move comes after that
  // reading. A failure before this point leaves the caller's coordinates in place; a failure in
  // build does not.
  if (coordinates) polygon->coordinates_ = std::move(*coordinates);
  if (!polygon->build(error)) return nullptr;
  return polygon;
}

const corvella::platform::JsonMapping<HXPolygonGeometry>& HXPolygonGeometry::jsonMapping() {
  static const corvella::platform::JsonMapping<HXPolygonGeometry> mapping{HXGeometry::jsonMapping(), {}};
  return mapping;
}

nlohmann::json HXPolygonGeometry::path() const {
  if (!coordinates_.is_array() || coordinates_.empty()) return nullptr;
  return coordinates_[0];
}

std::optional<nlohmann::json> HXPolygonGeometry::holes() const {
  if (!coordinates_.is_array() || coordinates_.size() < 2) return std::nullopt;
  // The rings are copied on each call, so callers that need them repeatedly should keep the
  // result.
  return nlohmann::json(std::vector<nlohmann::json>(coordinates_.begin() + 1, coordinates_.end()));
}

std::shared_ptr<const MapPath> HXPolygonGeometry::gmsPathForPath() const {
  return paths_.empty() ? nullptr : paths_.front();
}

std::optional<std::vector<std::shared_ptr<const MapPath>>> HXPolygonGeometry::gmsPathsForHoles() const {
  if (paths_.size() < 2) return std::nullopt;
  return std::vector<std::shared_ptr<const MapPath>>(paths_.begin() + 1, paths_.end());
}

bool HXPolygonGeometry::containsPoint(const HXPoint& point) const {
  return containsCoordinate(point.getCoordinate());
}

bool HXPolygonGeometry::containsCoordinate(const Coordinate& coordinate) const {
  return containsCoordinate(coordinate, false, nullptr);
}

bool HXPolygonGeometry::containsCoordinate(const Coordinate& coordinate, bool ignorePolygonHoles) const {
  return containsCoordinate(coordinate, ignorePolygonHoles, nullptr);
}

bool HXPolygonGeometry::containsCoordinate(const Coordinate& coordinate, bool ignorePolygonHoles,
                                           HXGeometryContainmentMetadata* result) const {
  using corvella::platform::geometryContainsLocation;
  if (paths_.empty()) {
    if (result) {
      result->setIsContained(false);
      result->setIsContainedInHole(false);
    }
    return false;
  }
  const MapPath* nearestRing = paths_.front().get();
  const bool insideOuter = geometryContainsLocation(coordinate, *nearestRing);
  // This shortcut needs the absence of a result record: with one, the holes must still be searched
  // to report whether the coordinate lies in a hole.
  if (insideOuter && !result && ignorePolygonHoles) return true;

  bool contained = false;
  bool inHole = false;
  if (insideOuter) {
    contained = true;
    for (std::size_t i = 1; i < paths_.size(); ++i) {
      if (geometryContainsLocation(coordinate, *paths_[i])) {
        inHole = true;
        // When holes are ignored, the coordinate stays contained although inHole is set, and the
        // outer ring remains the one measured against. Otherwise the hole's own edge becomes the
        // nearest boundary.
        if (!ignorePolygonHoles) {
          contained = false;
          nearestRing = paths_[i].get();
        }
        break;
      }
    }
  }
  if (result) {
    result->setIsContained(contained);
    result->setIsContainedInHole(inHole);
    // Distance 0 is kept for a coordinate that is inside and in no hole. One in an ignored hole is
    // contained as well, yet receives its distance to the outer ring.
    if (contained && !inHole) {
      result->setCoordinate(coordinate);
      result->setDistance(0);
    } else {
      // The search below replaces only a strictly larger distance, so a value left in the record
      // from earlier use could hide the real closest point. If the ring has no edges, this maximum
      // stays and the record's coordinate is untouched.
      result->setDistance(corvella::platform::kLocationDistanceMax);
      closestCoordinateOnPath(*nearestRing, coordinate, *result);
    }
  }
  return contained;
}

void HXPolygonGeometry::closestCoordinateOnPath(const MapPath& path, const Coordinate& coordinate,
                                                HXGeometryContainmentMetadata& result) {
  forEachRingEdge(path, [&](const Coordinate& a, const Coordinate& b) {
    const Coordinate closest = HXGeometryHelper::closestCoordinateOnLineSegment(coordinate, a, b);
    const double distance = HXGeometryHelper::distanceFromCoordinate(coordinate, closest);
    // With edge distances 5, 3 and 3 the second edge wins, because an equal distance does not
    // replace the one held.
    if (distance < result.distance()) {
      result.setDistance(distance);
      result.setCoordinate(closest);
    }
    return true;
  });
}

bool HXPolygonGeometry::containsLineSegmentFromCoordinate(const Coordinate& from,
                                                          const Coordinate& to) const {
  // The ends are checked because a segment wholly outside meets no edge either. Ends inside are
  // not enough on their own: a notch in the outline or a hole may lie between them, which the edge
  // search below detects.
  if (!containsCoordinate(from) || !containsCoordinate(to)) return false;
  for (const auto& ring : paths_) {
    bool meets = false;
    forEachRingEdge(*ring, [&](const Coordinate& a, const Coordinate& b) {
      meets = HXGeometryHelper::intersectionOfLineFrom(a, b, from, to);
      // Returning false ends the walk at the first meeting edge, which also keeps a later edge
      // from resetting meets.
      return !meets;
    });
    if (meets) return false;
  }
  return true;
}

const CRCommon::Polygon& HXPolygonGeometry::crPolygon() const {
  std::call_once(crPolygonOnce_, [this] {
    // Without rings the stored polygon stays as default-constructed, and the once flag still
    // counts as used.
    if (paths_.empty()) return;
    // A negative signed area marks a clockwise outer ring. The holes follow the outer ring's flag,
    // not their own direction, so their orientation relative to it is preserved: a clockwise outer
    // ring with a counter-clockwise hole becomes the exact opposite pair.
    const bool clockwise = corvella::platform::geometrySignedArea(*paths_.front()) < 0;
    crPolygon_.outerRing = corePath(*paths_.front(), clockwise);
    for (std::size_t i = 1; i < paths_.size(); ++i)
      crPolygon_.innerRings.push_back(corePath(*paths_[i], clockwise));
  });
  return crPolygon_;
}

std::string HXPolygonGeometry::debugDescription() const {
  std::size_t points = 0;
  for (const auto& path : paths_) points += path->count();
  const std::string area = corvella::platform::formatFixed(area_, 1);
  // The ring count is unsigned, so the size test keeps 0 - 1 from wrapping to a huge number. The
  // point total includes repeated closing positions: a square stored as A, B, C, D, A counts 5.
  return "<HXPolygonGeometry " + hxGeometryAddressText(this) + ": polygon with " +
         std::to_string(paths_.size() > 1 ? paths_.size() - 1 : 0) + " holes (" + std::to_string(points) +
         " points, area " + area + "m2)>";
}

}  // namespace corvella
