#pragma once
// An obstacle of a route layer: an area inside rooms that a walker cannot cross (a
// counter, a fixed display), drawn as a polygon and tied to the rooms it stands in.
// Path optimisation adds each room's obstacles to the room's outline.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Public/data/geometry/HXPolygonGeometry.h"

namespace corvella {

class HXRouteObstacle {
 public:
  // Reads an obstacle object: "id" (text), "restrictions" (list of texts), "roomIdList"
  // (list of texts), "graphId" (text), "geometry" (a GeoJSON polygon object). A key whose
  // value has another JSON type counts as absent, as do list elements that are not texts.
  // None without a "geometry" object; a geometry that cannot be read leaves the obstacle
  // without one.
  static std::shared_ptr<HXRouteObstacle> initWithDictionary(const nlohmann::json& object);

  // The obstacles of a route-layer document (a JSON list of obstacle objects, elements that
  // are no obstacle skipped), in document order; none when the bytes are not a JSON list.
  static std::optional<std::vector<std::shared_ptr<HXRouteObstacle>>> listFromData(std::string_view bytes);

  const std::string& elementId() const { return elementId_; }
  const std::vector<std::string>& restrictions() const { return restrictions_; }
  const std::vector<std::string>& roomIdList() const { return roomIdList_; }
  const std::string& graphId() const { return graphId_; }
  const std::shared_ptr<HXPolygonGeometry>& geometry() const { return geometry_; }

 private:
  std::string elementId_;
  std::vector<std::string> restrictions_;
  std::vector<std::string> roomIdList_;
  std::string graphId_;
  std::shared_ptr<HXPolygonGeometry> geometry_;
};

}  // namespace corvella
