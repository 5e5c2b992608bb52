/*
 * Draws one floor of the sample venue as polygons and labelled markers on a map view, and renders
 * the ground floor into a PNG. The floor's content is read from the resource files and put on the
 * map as overlays, while the bounds of the drawn areas are gathered so that a caller can aim the
 * camera. The PNG path first lets the SDK's map control load and show the venue, pumping the main
 * loop meanwhile, and adds the demo's own floor only after that.
 */
#include "sample_venue_map.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXLocationDataset.h"
#include "Public/data/records/HXVenueCollection.h"
#include "map/CorvellaMap.h"
#include "platform/dispatch/main_loop.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text_measuring.h"
#include "platform/mapkit/map_renderer.h"
#include "platform/mapkit/map_shapes.h"
#include "sample_venue_summary.h"
#include "sdk_answer.h"

using namespace corvella;
using namespace corvella::platform;

namespace {

constexpr double kGroundFloor = 0;
const Color kFloorColor = Color::fromHexString("#F4F1EA");
const Color kWallColor = Color::fromHexString("#6B6B6B");
const Color kRoomColor = Color::fromHexString("#DCE3EC");
const Color kLabelText = Color::fromHexString("#1F2A44");
// Types missing here are drawn in kRoomColor, among them the marked types Entrance, Elevator and
// Exhibition.
const std::map<std::string, Color> kTypeColors = {
    {"Corridor", Color::fromHexString("#FFFFFF")},    {"LectureHall", Color::fromHexString("#F6D7A7")},
    {"MeetingRoom", Color::fromHexString("#C8E6C9")}, {"Office", Color::fromHexString("#D7DDF4")},
    {"Toilet", Color::fromHexString("#B3E5FC")},      {"Library", Color::fromHexString("#E1BEE7")},
    {"Cafe", Color::fromHexString("#FFCCBC")},        {"Reception", Color::fromHexString("#FFF59D")},
};
// The places that get a labelled marker.
const std::set<std::string> kMarkedTypes = {"Entrance", "Elevator",  "Library",
                                            "Cafe",     "Reception", "Exhibition"};

// A multi-polygon wins over a single polygon; a record with neither gives an empty list, so
// nothing is drawn for it.
std::vector<std::shared_ptr<HXPolygonGeometry>> polygonsOf(const HXGeometryProperties& record) {
  if (const auto& multi = record.hx_multiPolygon()) return multi->polygons();
  if (const auto& polygon = record.hx_polygon()) return {polygon};
  return {};
}

// Puts each polygon of a record on the map and widens `bounds` by its outline. `added` may be
// null; otherwise it collects the new overlays for the caller.
void addArea(const HXGeometryProperties& record, const Color& fill, float strokeWidth, int zIndex,
             const std::shared_ptr<MapView>& map, MapCoordinateBounds& bounds,
             std::vector<std::shared_ptr<Overlay>>* added) {
  for (const auto& geometry : polygonsOf(record)) {
    auto polygon = Polygon::create(*geometry->gmsPathForPath());
    std::vector<MapPath> holes;
    for (const auto& hole :
         geometry->gmsPathsForHoles().value_or(std::vector<std::shared_ptr<const MapPath>>{}))
      holes.push_back(*hole);
    polygon->setHoles(std::move(holes));
    polygon->setFillColor(fill);
    polygon->setStrokeColor(kWallColor);
    polygon->setStrokeWidth(strokeWidth);
    polygon->setZIndex(zIndex);
    polygon->setMap(map);
    if (added) added->push_back(polygon);
    // Holes lie inside the outline, so the outline alone decides the bounds.
    bounds = bounds.including(MapCoordinateBounds(*geometry->gmsPathForPath()));
  }
}

// A white label with the name, at the screen's scale.
std::shared_ptr<Image> labelImage(const std::string& name) {
  TextAttributes text;
  text.font = Font::systemFont(11, FontWeight::Semibold);
  text.foregroundColor = kLabelText;
  const Rect textRect = boundingRectOfText(name, {140, 0}, text);
  // Leaves 6 points left and right and 3 above and below the text, matching the {6, 3} origin it
  // is drawn at: a text of 80 x 14 gives a label of 92 x 20.
  const Size size{textRect.size.width + 12, textRect.size.height + 6};
  auto context = ImageContext::create(size, false, 2);
  if (!context) return nullptr;
  context->setFillColor(Color(1, 1, 1, 0.92));
  context->fillRoundedRect({{0, 0}, size}, 5);
  context->setStrokeColor(kLabelText);
  // Inset by half a point on each side, so that a one-point line centred on the path stays within
  // the image: at width 92 the path runs from 0.5 to 91.5.
  context->strokeRoundedRect({{0.5, 0.5}, {size.width - 1, size.height - 1}}, 5);
  context->drawText(name, {{6, 3}, textRect.size}, text);
  return context->takeImage();
}

// Hears that the map control's content is ready.
class MapContentReady : public HXMapControlDelegate {
 public:
  // Announces the one callback this delegate handles.
  bool implements(Operation operation) const override { return operation == Operation::MapContentReady; }
  void mapContentReady() override { ready = true; }
  bool ready = false;
};

}  // namespace

// Both files are read and checked before anything is drawn, so nullopt means that the map was left
// as it was. A floor index that matches nothing is no failure: the bounds are then returned as
// they started.
std::optional<MapCoordinateBounds> addSampleVenueFloor(const std::shared_ptr<MapView>& map,
                                                       const std::filesystem::path& resources,
                                                       const std::string& wantedLanguage, double floorIndex,
                                                       std::vector<std::shared_ptr<Overlay>>* added) {
  const std::string language = sampleVenueLanguage(resources, wantedLanguage);
  HXError error;
  const auto buildings =
      HXBuildingCollection::initWithData(readSampleVenueFile(resources, "buildings", language), &error);
  const auto locations =
      HXLocationDataset::initWithData(readSampleVenueFile(resources, "locations", language), &error);
  if (!buildings || !locations || !locations->list()) return std::nullopt;

  MapCoordinateBounds bounds;
  for (const auto& building : buildings->buildings()) {
    for (const auto& floor : building->getFloorArray()) {
      // Z-index 0 for the floor and 1 for the rooms below keeps the rooms on top of the floor's
      // fill. Every building with a floor of this index is drawn.
      if (floor->zIndex() == floorIndex) addArea(*floor, kFloorColor, 2, 0, map, bounds, added);
    }
  }
  for (const auto& location : *locations->list()) {
    // An optional without a value is unequal to every number, so locations without a floor are
    // skipped here too.
    if (location->floor() != floorIndex) continue;
    const std::string type = location->type().value_or("");
    const auto color = kTypeColors.find(type);
    addArea(*location, color != kTypeColors.end() ? color->second : kRoomColor, 1, 1, map, bounds, added);
    // Unmarked types end here with their area alone; the others also get a marker, whose icon is
    // the rendered name.
    if (!kMarkedTypes.contains(type)) continue;
    auto marker = Marker::create(location->geometry()->getCoordinate());
    marker->setIcon(labelImage(location->name()));
    marker->setTitle(location->name());
    marker->setMap(map);
    if (added) added->push_back(marker);
  }
  return bounds;
}

std::optional<MapCoordinateBounds> addSampleVenueGroundFloor(const std::shared_ptr<MapView>& map,
                                                             const std::filesystem::path& resources,
                                                             const std::string& language) {
  return addSampleVenueFloor(map, resources, language, kGroundFloor, nullptr);
}

std::shared_ptr<MapView> makeSampleVenueGroundFloorMap(const std::filesystem::path& resources,
                                                       const std::string& language, Size size) {
  auto map = MapView::create({{0, 0}, size});
  const auto bounds = addSampleVenueGroundFloor(map, resources, language);
  if (!bounds) return nullptr;
  // When no camera can be worked out for the bounds, the map keeps the one it has.
  if (const auto camera = map->cameraForBounds(*bounds, {30, 30, 30, 30})) map->setCamera(*camera);
  return map;
}

bool writeSampleVenueGroundFloorPng(const std::filesystem::path& resources, const std::string& language,
                                    const std::filesystem::path& file) {
  // The SDK's map control puts the venue on a new map view: it loads the content, moves
  // the camera to the venue and draws the maker's logo.
  auto map = MapView::create({{0, 0}, {1280, 800}});
  auto control = HXMapControl::initWithMap(map);
  auto listener = std::make_shared<MapContentReady>();
  control->setDelegate(listener);
  // The content arrives through the main loop, so it has to be pumped here; blocking this thread
  // would hold up the callback being waited for.
  MainLoop::instance().runUntil([&] { return listener->ready; }, kDemoWaitLimit);
  const auto venues = control->venueCollection();
  // Without a venue the default bounds stand in, and the checks below run against those.
  const auto venueBounds = venues && !venues->venues().empty() ? venues->venues().front()->getVenueBounds()
                                                               : MapCoordinateBounds();
  // Readiness doesn't mean that the camera has moved yet, so its target entering the venue's
  // bounds is awaited separately.
  MainLoop::instance().runUntil([&] { return venueBounds.containsCoordinate(map->camera().target); },
                                kDemoWaitLimit);
  // Either wait may have ended at its time limit, so both conditions are tested again before
  // drawing.
  if (!listener->ready || !venueBounds.containsCoordinate(map->camera().target)) {
    std::printf("Map: the map control did not show the venue\n");
    return false;
  }
  // The floor's rooms and labels, drawn by the demo itself.
  const bool drawn = addSampleVenueGroundFloor(map, resources, language).has_value();
  HXError error;
  const auto png =
      drawn ? renderMapPng(*map, {.scale = 2, .backgroundColor = Color::fromHexString("#E8E6E1")}, &error)
            : std::nullopt;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // The flush pushes buffered bytes out while the result can still be reported; a write error that
  // shows up only then, such as a full disk, counts as a failure too.
  if (!png || !(out << *png) || !out.flush()) {
    std::printf("Map: cannot draw the ground floor into %s %s\n", file.c_str(), error.description().c_str());
    return false;
  }
  std::printf("Map: the ground floor drawn into %s (1280 x 800 points at scale 2)\n", file.c_str());
  return true;
}
