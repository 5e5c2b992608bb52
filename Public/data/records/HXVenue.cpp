/*
 * Builds a venue from JSON and answers questions about it: its default style, its bounds and its
 * form as a location. fromJson fills the fields through the mapping table first, because the graph
 * check that follows compares the graph id read there. The answer to that check goes into the
 * atomic hasGraph_, whenever it comes. getLocation is more than a conversion, since it also
 * registers a readable id with the current services.
 */
#include "Public/data/records/HXVenue.h"

#include <array>
#include <cmath>

#include "Private/data/services/HXServices.h"
#include "Private/data/text/HXRecordText.h"
#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXLocation.h"
#include "platform/foundation/log.h"
#include "platform/foundation/text.h"

namespace corvella {

using namespace corvella::platform;

std::shared_ptr<HXVenue> HXVenue::fromJson(const nlohmann::json& object, HXError* error) {
  auto venue = std::make_shared<HXVenue>();
  if (!fillJsonFields(*venue, object, error)) return nullptr;
  // determineHasGraph takes a weak pointer to the venue, which works only because a shared_ptr
  // owns it already.
  venue->determineHasGraph();
  venue->hx_updateGeoDataStatusFromDict(object);
  return venue;
}

const JsonMapping<HXVenue>& HXVenue::jsonMapping() {
  // The JSON's "name" is the venue's key, while the name to show comes from "venueInfo.name".
  static const JsonMapping<HXVenue> mapping{
      {"graphSetup", &HXVenue::graphSetup_},
      {"solutionId", &HXVenue::solutionId_},
      {"id", &HXVenue::venueId_, JsonRequired},
      {"defaultFloor", &HXVenue::defaultFloor_},
      {"tilesUrl", &HXVenue::tilesUrl_, JsonRequired},
      {"buildings", &HXVenue::buildings_},
      {"anchor", &HXVenue::anchor_},
      {"geometry.bbox", &HXVenue::bbox_},
      {"geometry.coordinates", &HXVenue::bounds_, JsonRequired, HXJsonArrayConversion()},
      {"entryPoints", &HXVenue::entryPoints_},
      {"graphId", &HXVenue::graphId_},
      {"name", &HXVenue::venueKey_},
      {"externalId", &HXVenue::externalId_},
      {"venueInfo.name", &HXVenue::name_, JsonOptional, HXOptionalLineBreakTextConversion()},
      {"styles", &HXVenue::styles_, JsonRequired},
      {"venueInfo.fields", &HXVenue::fields_},
      {"styleOverride", &HXVenue::styleOverride_},
  };
  return mapping;
}

std::string HXVenue::venueKey() const { return lowerAscii(venueKey_.value_or("")); }

std::shared_ptr<HXMapStyle> HXVenue::getDefaultStyle() const {
  if (styles_.empty()) return nullptr;
  // The override only selects: the style returned is one of the venue's own, and an override that
  // matches none falls through to the first.
  if (auto override = styleOverride())
    for (const auto& style : styles_)
      if (likeCaseInsensitive(style->folder(), override->folder())) return style;
  return styles_.front();
}

MapCoordinateBounds HXVenue::getBoundingBox() const {
  if (!bbox_ || bbox_->size() != 4) return {};
  // West, south, east, north as GeoJSON has them, each as a single-precision number.
  std::array<double, 4> b{};
  for (std::size_t i = 0; i < 4; ++i) {
    b[i] = static_cast<float>((*bbox_)[i]);
    if (!std::isfinite(b[i])) return {};
  }
  // Latitude goes first here: [12.5, 55.5, 12.75, 55.75] becomes the corners (55.5, 12.5) and
  // (55.75, 12.75).
  return MapCoordinateBounds({b[1], b[0]}, {b[3], b[2]});
}

void HXVenue::determineHasGraph() {
  const auto services = HXServices::current();
  if (!services->routing.routeNetworkGraphIds) return;
  std::weak_ptr<HXVenue> weak = weak_from_this();
  services->routing.routeNetworkGraphIds([weak](std::optional<std::vector<std::string>> graphIds) {
    // The venue may be gone when the answer comes; the callback does not keep it alive.
    auto venue = weak.lock();
    if (!venue) return;
    bool found = false;
    if (graphIds) {
      for (const auto& graphId : *graphIds) found = found || (venue->graphId_ && graphId == *venue->graphId_);
      devLog("Venue " + venue->venueId() + ": route network \"" + venue->graphId_.value_or("") + "\" " +
                 (found ? "is" : "is not") + " among the solution's " + std::to_string(graphIds->size()) +
                 " route networks",
             LogLevel::Debug);
    }
    // Without a list, or without a graph id of its own, the venue counts as having no graph. This
    // replaces a value put in by setHasGraph.
    venue->hasGraph_.store(found);
  });
}

std::shared_ptr<HXLocation> HXVenue::getLocation() const {
  auto location = std::make_shared<HXLocation>();
  location->setName(name_);
  location->setGeometry(anchor_);
  location->setType(std::string("VENUE"));
  location->setLocationBaseTypeString(std::string("VENUE"));
  location->setLocationId(venueId_);
  location->setAliases({venueKey()});
  location->setExternalId(externalId_);
  location->setVenue(venueKey());
  location->setFloor(0.0);
  location->setCategories({{"VENUE", "VENUE"}});
  location->hx_setPolygon(HXPolygonGeometry::initWithCoordinates(bounds_));
  location->setFields(HXCopyLocationFields(fields_));
  location->hx_setGeoDataStatus(hx_geoDataStatus());
  // A venue with the key "Main" is entered as "cr_v_main", again on each call.
  if (const auto services = HXServices::current(); services->locations.setReadableLocationId)
    services->locations.setReadableLocationId("cr_v_" + venueKey(), venueId_);
  return location;
}

}  // namespace corvella
