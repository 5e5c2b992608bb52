/*
 * Loads the sample venue from disk into one SampleVenueFiles value. The res folder is read into
 * memory first, and everything after that is derived from this map of texts, not from disk. The
 * solutions files give the languages, the first of them names the default language, and that
 * language selects the venue, building and location files behind the tile template, styles and
 * floor plans. Image URLs are gathered from all files at the end. Failures surface as exceptions,
 * so no half-filled value is returned.
 */
#include "tests/support/sample_venue_files.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/foundation/text.h"

namespace corvella::testing {
namespace {

using nlohmann::json;

// Binary mode keeps the bytes as stored, with no line-end translation; an empty file gives an
// empty string.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("sample venue: cannot read " + file.string());
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

json parsed(const SampleVenueFiles& venue, const std::string& name) {
  auto file = venue.files.find(name);
  if (file == venue.files.end())
    throw std::runtime_error("sample venue: res/cr_" + name + ".json is missing");
  return json::parse(file->second);
}

// Takes the first two numbers of a point and ignores further ones: [12.5, 55.7, 3] becomes (12.5,
// 55.7). A shorter point throws.
GeoRing ringOf(const json& points) {
  GeoRing ring;
  for (const auto& point : points) ring.emplace_back(point.at(0).get<double>(), point.at(1).get<double>());
  return ring;
}

// The polygons of a GeoJSON Polygon or MultiPolygon; none for any other geometry.
std::vector<GeoPolygon> polygonsOf(const json& geometry) {
  std::vector<GeoPolygon> polygons;
  auto polygonOf = [](const json& rings) {
    GeoPolygon polygon;
    for (const auto& ring : rings) polygon.push_back(ringOf(ring));
    return polygon;
  };
  const std::string type = geometry.value("type", "");
  if (type == "Polygon") polygons.push_back(polygonOf(geometry.at("coordinates")));
  if (type == "MultiPolygon") {
    for (const auto& rings : geometry.at("coordinates")) polygons.push_back(polygonOf(rings));
  }
  return polygons;
}

bool isImageUrl(const std::string& text) {
  if (!text.starts_with("http://") && !text.starts_with("https://")) return false;
  // Query and fragment are cut before the suffix test, so "a.PNG?width=20" is tested as "a.png"
  // and accepted.
  const std::string lower = platform::lowerAscii(text.substr(0, text.find_first_of("?#")));
  return lower.ends_with(".png") || lower.ends_with(".jpg") || lower.ends_with(".jpeg");
}

// Walks arrays and objects recursively; in objects the values are visited, not the keys.
void collectImageUrls(const json& value, std::set<std::string>& found) {
  if (value.is_string() && isImageUrl(value.get<std::string>())) found.insert(value.get<std::string>());
  if (value.is_structured()) {
    for (const auto& element : value) collectImageUrls(element, found);
  }
}

void readFloorPlans(SampleVenueFiles& venue, const json& buildings, const json& locations) {
  std::map<std::string, std::string> buildingIdByName;  // administrative or external id → id
  for (const auto& building : buildings) {
    const std::string id = building.at("id").get<std::string>();
    for (const char* key : {"administrativeId", "externalId"}) {
      if (building.contains(key) && building[key].is_string())
        buildingIdByName[building[key].get<std::string>()] = id;
    }
    // Floor keys are text here but integers in the locations, so "10" becomes 10 to let both meet
    // in one entry.
    for (const auto& [index, floor] : building.at("floors").items()) {
      venue.floorPlans[id][std::stoi(index)].outline = polygonsOf(floor.at("geometry"));
    }
  }
  for (const auto& location : locations) {
    const json& properties = location.at("properties");
    auto building = buildingIdByName.find(properties.value("building", ""));
    if (building == buildingIdByName.end() || !properties.contains("floor")) continue;
    // Creates the floor's entry if the building lists no such floor, leaving its outline empty. A
    // point location adds no room.
    auto& rooms = venue.floorPlans[building->second][properties["floor"].get<int>()].rooms;
    for (auto& polygon : polygonsOf(location.at("geometry"))) rooms.push_back(std::move(polygon));
  }
}

}  // namespace

std::filesystem::path sampleVenueFolder() {
  return std::filesystem::path(CORVELLA_SOURCE_DIR) / "resources" / "sample-venue";
}

SampleVenueFiles SampleVenueFiles::read(const std::filesystem::path& folder) {
  SampleVenueFiles venue;
  const std::filesystem::path res = folder / "res";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(res, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || !name.starts_with("cr_") || !name.ends_with(".json")) continue;
    // 8 is "cr_" plus ".json": the 22 characters of "cr_sync_venues_en.json" leave 14,
    // "sync_venues_en".
    venue.files[name.substr(3, name.size() - 8)] = readFile(entry.path());
  }
  // When the folder cannot be opened the iterator equals the end, so the loop is skipped and the
  // error shows up only here.
  if (error) throw std::runtime_error("sample venue: cannot list " + res.string());

  venue.solutionId = parsed(venue, "sync_solutionid").at("solutionId").get<std::string>();
  // The number may carry a fraction, which the cast drops: 1000.75 becomes 1000.
  venue.timestamp = std::chrono::sys_seconds(std::chrono::seconds(
      static_cast<std::int64_t>(parsed(venue, "sync_timestamp").at("timestamp").get<double>())));
  for (const auto& [name, content] : venue.files) {
    // The prefix has 15 characters, so "sync_solutions_da" gives "da". The map's key order leaves
    // the languages sorted.
    if (name.starts_with("sync_solutions_")) venue.languages.push_back(name.substr(15));
  }
  if (venue.languages.empty()) throw std::runtime_error("sample venue: no solutions file in " + res.string());
  const std::string first = venue.languages.front();
  venue.defaultLanguage = parsed(venue, "sync_solutions_" + first).value("defaultLanguage", first);

  const std::string language = venue.defaultLanguage;
  const json venues = parsed(venue, "sync_venues_" + language);
  venue.tilesUrl = venues.at(0).at("tilesUrl").get<std::string>();
  for (const auto& style : venues.at(0).at("styles"))
    venue.styles.push_back(style.at("folder").get<std::string>());
  readFloorPlans(venue, parsed(venue, "sync_buildings_" + language),
                 parsed(venue, "sync_locations_" + language));

  std::set<std::string> images;
  // Parses every file, so malformed JSON in any of them makes the whole read throw.
  for (const auto& [name, content] : venue.files) collectImageUrls(json::parse(content), images);
  venue.imageUrls.assign(images.begin(), images.end());
  return venue;
}

}  // namespace corvella::testing
