/*
 * Turns the JSON of a route layer into obstacle objects. The two helpers give empty values for a
 * key that is missing or of another type, so a flawed field does not cost the whole obstacle.
 * listFromData parses the bytes and hands each list element to initWithDictionary, leaving out
 * those that come back null.
 */
#include "Private/routing/network/HXRouteObstacle.h"

#include "platform/json/json_parse.h"

namespace corvella {

namespace {

std::string text(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<std::string> texts(const nlohmann::json& object, const char* key) {
  std::vector<std::string> values;
  auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return values;
  // ["a", 5, "b"] gives {"a", "b"}, so positions in the result need not match those in the JSON.
  for (const auto& element : *found)
    if (element.is_string()) values.push_back(element.get<std::string>());
  return values;
}

}  // namespace

std::shared_ptr<HXRouteObstacle> HXRouteObstacle::initWithDictionary(const nlohmann::json& object) {
  if (!object.is_object()) return nullptr;
  auto geometry = object.find("geometry");
  if (geometry == object.end() || !geometry->is_object()) return nullptr;
  auto obstacle = std::make_shared<HXRouteObstacle>();
  obstacle->elementId_ = text(object, "id");
  obstacle->restrictions_ = texts(object, "restrictions");
  obstacle->roomIdList_ = texts(object, "roomIdList");
  obstacle->graphId_ = text(object, "graphId");
  obstacle->geometry_ = HXPolygonGeometry::initWithDictionary(*geometry);
  return obstacle;
}

std::optional<std::vector<std::shared_ptr<HXRouteObstacle>>> HXRouteObstacle::listFromData(
    std::string_view bytes) {
  auto document = platform::parseJson(bytes);
  // An empty JSON list passes this test and gives an empty vector, which lets a caller tell a
  // layer without obstacles from unreadable bytes.
  if (!document || !document->is_array()) return std::nullopt;
  std::vector<std::shared_ptr<HXRouteObstacle>> obstacles;
  for (const auto& element : *document)
    if (auto obstacle = initWithDictionary(element)) obstacles.push_back(std::move(obstacle));
  return obstacles;
}

}  // namespace corvella
