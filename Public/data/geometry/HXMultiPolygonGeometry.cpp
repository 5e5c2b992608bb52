/*
 * Turns a GeoJSON multipolygon into a list of polygon objects and answers containment questions by
 * asking them in turn. Creation reads the shared geometry fields first, then builds one polygon
 * per element while summing areas and uniting boxes; one bad element discards the whole. The
 * queries work from the finished polygons_, and the shorter containsCoordinate overloads pass
 * through to the one with a result record.
 */
#include "Public/data/geometry/HXMultiPolygonGeometry.h"

#include <algorithm>

#include "Public/data/geometry/HXGeometryContainmentMetadata.h"
#include "Public/data/geometry/HXPoint.h"

namespace corvella {

namespace JsonMappingError = corvella::platform::JsonMappingError;
using corvella::platform::jsonMappingError;
using Coordinate = HXMultiPolygonGeometry::Coordinate;

std::shared_ptr<HXMultiPolygonGeometry> HXMultiPolygonGeometry::initWithDictionary(
    const nlohmann::json& object, HXError* error) {
  const nlohmann::json* type = corvella::platform::jsonValueAtKeyPath(object, "type");
  if (!type || *type != "MultiPolygon") {
    if (error)
      *error =
          jsonMappingError(JsonMappingError::InvalidData, "The geometry is not a \"MultiPolygon\".", "type");
    return nullptr;
  }
  auto multiPolygon = std::make_shared<HXMultiPolygonGeometry>();
  if (!corvella::platform::fillJsonFields(static_cast<HXGeometry&>(*multiPolygon), object, error))
    return nullptr;

  // The starting box is inverted, so the first real polygon replaces all four values through min
  // and max. With no elements it stays [180, 90, -180, -90], and an empty polygon's box of the
  // same values leaves the union unchanged.
  double west = 180, south = 90, east = -180, north = -90;
  for (std::size_t i = 0; i < multiPolygon->coordinates_.size(); ++i) {
    auto polygon = HXPolygonGeometry::initWithDictionary(
        nlohmann::json{{"type", "Polygon"}, {"coordinates", multiPolygon->coordinates_[i]}}, error);
    if (!polygon) {
      if (error) {
        // The element stood as the "coordinates" of its own polygon object: point the key
        // path at the element within this multipolygon instead.
        std::string path = "coordinates." + std::to_string(i);
        const std::string inner = error->stringInfo("keyPath").value_or("");
        // If ring 1 of element 2 is bad, the inner path is "coordinates.1"; cutting the leading
        // word leaves ".1" and the result is "coordinates.2.1". An inner path of another form is
        // dropped and the path stops at the element.
        if (inner.rfind("coordinates.", 0) == 0) path += inner.substr(std::string("coordinates").size());
        error->userInfo["keyPath"] = path;
      }
      return nullptr;
    }
    const auto box = *polygon->bbox();
    west = std::min(west, box[0]);
    south = std::min(south, box[1]);
    east = std::max(east, box[2]);
    north = std::max(north, box[3]);
    multiPolygon->area_ += polygon->area();
    multiPolygon->polygons_.push_back(std::move(polygon));
  }
  multiPolygon->bbox_ = std::vector<double>{west, south, east, north};
  return multiPolygon;
}

const corvella::platform::JsonMapping<HXMultiPolygonGeometry>& HXMultiPolygonGeometry::jsonMapping() {
  static const corvella::platform::JsonMapping<HXMultiPolygonGeometry> mapping{HXGeometry::jsonMapping(), {}};
  return mapping;
}

bool HXMultiPolygonGeometry::containsPoint(const HXPoint& point) const {
  return containsCoordinate(point.getCoordinate());
}

bool HXMultiPolygonGeometry::containsCoordinate(const Coordinate& coordinate) const {
  return containsCoordinate(coordinate, false, nullptr);
}

bool HXMultiPolygonGeometry::containsCoordinate(const Coordinate& coordinate, bool ignorePolygonHoles) const {
  return containsCoordinate(coordinate, ignorePolygonHoles, nullptr);
}

bool HXMultiPolygonGeometry::containsCoordinate(const Coordinate& coordinate, bool ignorePolygonHoles,
                                                HXGeometryContainmentMetadata* result) const {
  if (!result) {
    // Without a result record only the answer matters, and it does not depend on the
    // closest points.
    return std::any_of(polygons_.begin(), polygons_.end(), [&](const auto& polygon) {
      return polygon->containsCoordinate(coordinate, ignorePolygonHoles);
    });
  }
  std::vector<HXGeometryContainmentMetadata> results;
  results.reserve(polygons_.size());
  const HXGeometryContainmentMetadata* chosen = nullptr;
  for (const auto& polygon : polygons_) {
    // Each polygon overwrites the record it is given, so each gets its own to keep the distances
    // comparable after the loop.
    results.emplace_back(result->geoSpatialObject());
    if (polygon->containsCoordinate(coordinate, ignorePolygonHoles, &results.back())) {
      // The pointer refers into results, which must not grow afterwards; leaving the loop at once
      // ensures that.
      chosen = &results.back();
      break;
    }
  }
  if (!chosen && !results.empty()) {
    // On equal distances min_element keeps the first, so the polygon with the lower index wins.
    chosen = &*std::min_element(results.begin(), results.end(),
                                [](const auto& a, const auto& b) { return a.distance() < b.distance(); });
  }
  // Reached without a choice only when there are no polygons; the caller's record then stays as it
  // was.
  if (!chosen) return false;
  result->setIsContained(chosen->isContained());
  result->setIsContainedInHole(chosen->isContainedInHole());
  result->setCoordinate(chosen->coordinate());
  result->setDistance(chosen->distance());
  return chosen->isContained();
}

bool HXMultiPolygonGeometry::containsLineSegmentFromCoordinate(const Coordinate& from,
                                                               const Coordinate& to) const {
  // Each polygon must hold the segment alone: one that starts in the first polygon and ends in the
  // second is refused even if the two overlap and cover it together.
  return std::any_of(polygons_.begin(), polygons_.end(), [&](const auto& polygon) {
    return polygon->containsLineSegmentFromCoordinate(from, to);
  });
}

}  // namespace corvella
