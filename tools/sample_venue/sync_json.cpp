/*
 * Turns a planned venue into the JSON answers of the sync endpoints for one language, and into a
 * manifest that counts the same content. Small helpers build geometry, fields and display rules;
 * larger functions assemble them into venues, buildings, locations and settings, and syncAnswers
 * collects the results under their endpoint names. The plan is only read. Translated texts are
 * looked up with at(), so a text that gets written needs an entry for the requested language. The
 * manifest is not tied to one language, but its expected searches use the English names.
 */
#include "sync_json.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "geo.h"

namespace sample_venue {
namespace {

using nlohmann::json;

// Longitude comes first, as GeoJSON orders coordinates; the plan's own positions are metres in x
// and y.
json position(const XY& p) { return json::array({lngOf(p), latOf(p)}); }

json ringJson(const Ring& ring) {
  json out = json::array();
  for (const XY& p : ring) out.push_back(position(p));
  return out;
}

json polygonCoordinates(const PolygonRings& rings) {
  json out = json::array();
  for (const Ring& r : rings) out.push_back(ringJson(r));
  return out;
}

// [west, south, east, north] over every position.
json bbox(const std::vector<const Ring*>& rings) {
  // The limits start inverted and far outside any degree value, so the first position replaces all
  // four. With no positions the inverted box would be returned as it is.
  double w = 1e9, s = 1e9, e = -1e9, n = -1e9;
  for (const Ring* ring : rings)
    for (const XY& p : *ring) {
      w = std::min(w, lngOf(p));
      e = std::max(e, lngOf(p));
      s = std::min(s, latOf(p));
      n = std::max(n, latOf(p));
    }
  return json::array({w, s, e, n});
}

json pointGeometry(const XY& p) { return {{"type", "Point"}, {"coordinates", position(p)}}; }

// Needs at least one ring, the outer one. Holes lie inside it and cannot widen the box, so only
// the first ring is measured.
json polygonGeometry(const PolygonRings& rings) {
  return {{"type", "Polygon"}, {"coordinates", polygonCoordinates(rings)}, {"bbox", bbox({&rings.front()})}};
}

// Each part contributes its outer ring to one common box. The pointers refer into `parts`, which
// outlives the bbox call, so no ring is copied for measuring.
json multiPolygonGeometry(const std::vector<PolygonRings>& parts) {
  json coordinates = json::array();
  std::vector<const Ring*> outers;
  for (const auto& part : parts) {
    coordinates.push_back(polygonCoordinates(part));
    outers.push_back(&part.front());
  }
  return {{"type", "MultiPolygon"}, {"coordinates", coordinates}, {"bbox", bbox(outers)}};
}

// The map key is written twice, as the member name and as the field's `type`. Starting from
// json::object() makes a location without fields yield {} instead of null.
json fieldsJson(const std::map<std::string, FreeField>& fields, const std::string& lang) {
  json out = json::object();
  for (const auto& [key, field] : fields)
    out[key] = {{"type", key}, {"text", field.label.at(lang)}, {"value", field.value}};
  return out;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of UTF-8 letters can be where char is signed.
std::string lowerAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// An unknown category falls back to its own key. That fallback returns the caller's string by
// reference, so the argument must outlive the result; locationFeature copies it into JSON at once.
const std::string& translatedCategory(const std::string& key, const std::string& lang) {
  for (const auto& c : categories())
    if (c.key == key) return c.value.at(lang);
  return key;
}

// Shared by solutionJson and appConfigJson, so a type carries the same rule in both answers. A
// change here shows up in both.
json typeDisplayRule(const LocationType& type) {
  json rule = {{"zoomFrom", type.zoomFrom},
               {"zoomTo", 22},
               {"icon", kAssetHost + "/icons/" + type.icon},
               {"label", "{{name}}"},
               {"visible", true},
               {"displayRank", type.base == BaseType::Poi ? 10 : 0},
               {"labelMaxWidth", 120},
               {"imageSize", {{"width", 24}, {"height", 24}}}};
  // These flags decide whether the key is written at all. Leaving it out is different from writing
  // false, which is what an Area type with labelVisibleKey gets.
  if (type.labelVisibleKey) rule["labelVisible"] = type.base != BaseType::Area;
  if (type.iconVisibleKey) rule["iconVisible"] = true;
  if (!type.clusteringId.empty()) rule["clusteringId"] = type.clusteringId;
  // The polygon starts one zoom level after the icon and label: a type with zoomFrom 17 draws its
  // area from 18.
  if (type.polygon)
    rule["polygon"] = {{"visible", true},
                       {"zoomFrom", type.zoomFrom + 1},
                       {"zoomTo", 22},
                       {"strokeWidth", 1},
                       {"strokeColor", "#3071D9"},
                       {"strokeOpacity", 0.8},
                       {"fillColor", type.fillColor},
                       {"fillOpacity", 0.6}};
  // The width of 16 metres equals the cell width the planner reserves for its Library room, so the
  // two belong together.
  if (type.name == "Library")
    rule["model2D"] = {{"model", kAssetHost + "/models/library-floorplan.png"},
                       {"widthMeters", 16},
                       {"heightMeters", 10},
                       {"bearing", 0},
                       {"zoomFrom", 18},
                       {"zoomTo", 22},
                       {"visible", true}};
  return rule;
}

// Builds one GeoJSON feature. Properties that a plan may leave unset are added afterwards, one by
// one, so that an unset value is an absent key and not a null or an empty string.
json locationFeature(const PlannedVenue& venue, const PlannedLocation& loc, const std::string& lang) {
  const LocationType& type = locationType(loc.type);
  json categoriesJson = json::object();
  for (const auto& key : loc.categories) categoriesJson[key] = translatedCategory(key, lang);
  json props = {{"name", loc.name.at(lang)},
                {"floor", loc.floor},
                {"floorName", floorLabel(loc.floor)},
                {"type", loc.type},
                {"locationType", baseTypeText(type.base)},
                {"venue", lowerAscii(venue.key)},
                {"building", loc.building},
                {"externalId", loc.externalId},
                {"aliases", loc.aliases},
                {"categories", categoriesJson},
                {"fields", fieldsJson(loc.fields, lang)},
                {"bookable", loc.bookable}};
  // The check also guards the lookup: at(lang) on an empty set of translations would throw.
  if (!loc.description.empty()) props["description"] = loc.description.at(lang);
  if (!loc.imageURL.empty()) props["imageURL"] = loc.imageURL;
  if (loc.status) props["status"] = *loc.status;
  if (loc.activeFrom) props["activeFrom"] = *loc.activeFrom;
  if (loc.activeTo) props["activeTo"] = *loc.activeTo;
  // The plan stores only a flag, so each location that sets it gets this same café rule. It holds
  // just the keys that are to differ from the rule of the type.
  if (loc.ownDisplayRule)
    props["displayRule"] = {{"icon", kAssetHost + "/icons/cafe-aero.png"},
                            {"zoomFrom", 16},
                            {"label", "{{name}}"},
                            {"labelVisible", true}};
  // An empty polygon marks a point location, as the planner's addPoint leaves it. Otherwise the
  // outline becomes the geometry and the point moves to `anchor`, which matters for the library,
  // whose point is deliberately not at its centre.
  json geometry;
  if (loc.polygon.empty()) {
    geometry = pointGeometry(loc.point);
  } else {
    geometry = polygonGeometry(loc.polygon);
    props["anchor"] = pointGeometry(loc.point);
  }
  return {{"id", loc.id}, {"type", "Feature"}, {"geometry", geometry}, {"properties", props}};
}

// `name` holds the untranslated key, while the readable name for the chosen language sits in
// venueInfo. In the tile address only the lowercased key is filled in; the parts in braces go out
// literally as placeholders for the reader.
json venueJson(const PlannedVenue& venue, const SampleIdentity& identity, const std::string& lang) {
  json entryPoints = json::array();
  for (const XY& p : venue.entryPoints) entryPoints.push_back(pointGeometry(p));
  return {
      {"id", venue.id},
      {"solutionId", identity.solutionId},
      {"name", venue.key},
      {"externalId", "MIC"},
      {"graphId", venue.graphId},
      {"graphSetup", 1},
      {"defaultFloor", 0},
      {"tilesUrl", kTileHost + "/" + lowerAscii(venue.key) + "/{style}/{buildingId}/{floor}/{z}/{x}/{y}.png"},
      {"anchor", pointGeometry(venue.anchor)},
      {"geometry", polygonGeometry({venue.outline})},
      {"entryPoints", entryPoints},
      {"venueInfo",
       {{"name", venue.name.at(lang)},
        {"fields", fieldsJson({{"website",
                                {{{"en", "Website"}, {"da", "Hjemmeside"}, {"ja", "ウェブサイト"}},
                                 "https://campus.corvella.example"}}},
                              lang)}}},
      {"styles", json::array({{{"folder", "default"}, {"displayName", "Standard"}},
                              {{"folder", "night"}, {"displayName", "Night"}}})}};
}

// A floor with one part becomes a Polygon and one with several a MultiPolygon, as on the ground
// floor of LAB with its two wings. The translated floor name is appended to a copy of the aliases,
// so the plan stays usable for the next language.
json floorJson(const PlannedBuilding& building, const PlannedFloor& floor, const std::string& lang) {
  const json geometry =
      floor.parts.size() == 1 ? polygonGeometry(floor.parts.front()) : multiPolygonGeometry(floor.parts);
  json aliases = floor.aliases;
  aliases.push_back(sample_venue::floorName(floor.index).at(lang));
  return {{"id", floor.id},
          {"name", floorLabel(floor.index)},
          {"buildingId", building.id},
          {"zIndex", floor.index},
          {"aliases", aliases},
          {"geometry", geometry}};
}

// Floors form an object keyed by the index as text, such as "-1" or "0", not an array. The numeric
// index is repeated in each floor as zIndex.
json buildingJson(const PlannedVenue& venue, const PlannedBuilding& building, const std::string& lang) {
  json floors = json::object();
  for (const auto& floor : building.floors)
    floors[std::to_string(floor.index)] = floorJson(building, floor, lang);
  return {{"id", building.id},
          {"administrativeId", building.administrativeId},
          {"externalId", building.administrativeId},
          {"venueId", venue.id},
          {"address", building.address},
          {"defaultFloor", 0},
          {"anchor", pointGeometry(building.anchor)},
          {"geometry", polygonGeometry({building.outline})},
          {"buildingInfo", {{"name", building.name.at(lang)}, {"fields", fieldsJson(building.fields, lang)}}},
          {"floors", floors}};
}

// Describes the location types rather than the locations. Each type starts with an empty `fields`
// object, to which MeetingRoom adds its booking entry.
json solutionJson(const SampleIdentity& identity, const std::string& lang) {
  json types = json::array();
  for (const auto& type : locationTypes()) {
    json t = {{"name", type.name},
              {"translatedName", type.translated.at(lang)},
              {"icon", kAssetHost + "/icons/" + type.icon},
              {"displayRule", typeDisplayRule(type)},
              {"fields", json::object()}};
    if (type.name == "MeetingRoom")
      t["fields"]["booking"] = {{"type", "booking"},
                                {"text", lang == "da"   ? "Booking"
                                         : lang == "ja" ? "予約"
                                                        : "Booking"},
                                {"value", "Book in the app"}};
    // The first role in the catalogue acts as the staff role, the same choice
    // gridRouteNetworkDocument makes, so reordering the roles would change who is admitted in both
    // places.
    if (type.restrictedToStaff) t["restrictions"] = json::array({userRoles().front().id});
    types.push_back(t);
  }
  return {{"id", identity.solutionId},
          {"name", "Mølleå Innovation Campus"},
          {"defaultLanguage", "en"},
          {"availableLanguages", kLanguages},
          {"modules", json::array({"map", "search", "routing", "messages", "livedata"})},
          {"whitelabel", false},
          {"mapClientUrl", "https://map.corvella.example/?venue={venueId}&location={locationId}"},
          {"positionProviderConfigs", {{"beacons", {{"uuid", "f7826da6-4fa2-4e98-8024-bc5b71e0893e"}}}}},
          {"types", types}};
}

// Starting from json::array() matters here and in the lists below: an empty catalogue then gives
// [] and not null.
json categoriesJson(const std::string& lang) {
  json list = json::array();
  for (const auto& c : categories()) list.push_back({{"key", c.key}, {"value", c.value.at(lang)}});
  return list;
}

json appConfigJson(const PlannedVenue& venue, const std::string& lang) {
  json menu = json::array();
  for (const auto& c : categories())
    menu.push_back({{"categoryKey", c.key},
                    {"menuImageUrl", kAssetHost + "/menu/" + c.key + ".jpg"},
                    {"iconUrl", kAssetHost + "/menu/" + c.key + ".png"}});
  // These are the rules of the types again, each with the type's name added, because in this flat
  // list nothing else tells which type a rule belongs to.
  json rules = json::array();
  for (const auto& type : locationTypes()) {
    json rule = typeDisplayRule(type);
    rule["name"] = type.name;
    rules.push_back(rule);
  }
  // The values in appSettings are texts, so "true" and "false" are quoted there, unlike the real
  // booleans in logConfig and the display rules.
  return {{"colorPrimary", "#1E5AA8"},
          {"colorPrimaryDark", "#123A6E"},
          {"colorAccent", "#F2A900"},
          {"menuInfo", {{"mainmenu", menu}, {"language", lang}}},
          {"venueImages", {{lowerAscii(venue.key), kAssetHost + "/images/campus.jpg"}}},
          {"appSettings",
           {{"poiGrouping", "true"}, {"poiHideOnOverlap", "false"}, {"title", venue.name.at(lang)}}},
          {"logConfig", {{"eventLoggingEnabled", true}}},
          {"displayRuleset",
           {{"iconBaseUrl", kAssetHost + "/icons/"},
            {"defaultDisplayRule", {{"zoomFrom", 18}, {"iconVisible", true}, {"visible", true}}},
            {"displayRules", rules}}}};
}

json userRolesJson(const std::string& lang) {
  json list = json::array();
  for (const auto& role : userRoles()) list.push_back({{"id", role.id}, {"name", role.name.at(lang)}});
  return list;
}

}  // namespace

// Call it once per language. The map keys are the endpoint names, and the single venue is still
// wrapped in an array.
SyncAnswers syncAnswers(const PlannedVenue& venue, const SampleIdentity& identity,
                        const std::string& language) {
  json locations = json::array();
  for (const auto& loc : venue.locations) locations.push_back(locationFeature(venue, loc, language));
  json buildings = json::array();
  for (const auto& b : venue.buildings) buildings.push_back(buildingJson(venue, b, language));
  return {{"solutions", solutionJson(identity, language)},
          {"venues", json::array({venueJson(venue, identity, language)})},
          {"buildings", buildings},
          {"locations", locations},
          {"categories", categoriesJson(language)},
          {"appconfig", appConfigJson(venue, language)},
          {"appuserroles", userRolesJson(language)}};
}

namespace {

// Whether a location's search should offer it at `time` (seconds since 1970): active,
// searchable and inside its active period, whose bounds are exclusive.
bool offeredBySearch(const PlannedLocation& loc, std::int64_t time) {
  // Bit 1 means active and bit 2 searchable, and a missing status counts as 3, both. Status 2
  // gives 2 & 3 = 2 and is refused. A location whose activeFrom equals `time` is refused too,
  // since the comparison is strict.
  const int status = loc.status.value_or(3);
  return (status & 3) == 3 && (!loc.activeFrom || *loc.activeFrom < time) &&
         (!loc.activeTo || *loc.activeTo > time);
}

// Searches in English whose outcome the venue fixes, as of the manifest's timestamp: an
// exact name ranks before the names it begins, an alias finds its location, a category
// holds a known number of locations offered by search, and a location search must not
// offer is not found by its own name.
json knownSearches(const PlannedVenue& venue, std::int64_t time) {
  json searches = json::array();
  std::set<std::string> names;
  for (const auto& loc : venue.locations) names.insert(loc.name.at("en"));
  for (const auto& loc : venue.locations) {
    const std::string& name = loc.name.at("en");
    // In the sorted set, the first entry not below the name plus a space is the only one that
    // needs checking: if any name continues this one with a new word, that entry does. The space
    // keeps "Hall" from matching "Hallway" while "Hall 2" still counts.
    const auto longer = names.lower_bound(name + " ");
    const bool begins = longer != names.end() && longer->rfind(name + " ", 0) == 0;
    // The shorter name must itself be on offer, or it could not come first. One such case is
    // enough, so the loop stops at the first in plan order.
    if (begins && offeredBySearch(loc, time)) {
      searches.push_back({{"what", "exact name first"}, {"query", name}, {"first", loc.id}});
      break;
    }
  }
  // Expecting a single first result works because the planner gives this alias to one location
  // only, in makeCafe.
  for (const auto& loc : venue.locations) {
    if (std::find(loc.aliases.begin(), loc.aliases.end(), "Canteen") != loc.aliases.end())
      searches.push_back({{"what", "alias"}, {"query", "Canteen"}, {"first", loc.id}});
  }
  // Counts only what search offers at `time`, so an inactive location in the category is left out
  // of the expected number.
  for (const char* key : {"study", "emergency"}) {
    const auto count =
        std::count_if(venue.locations.begin(), venue.locations.end(), [&](const PlannedLocation& loc) {
          return offeredBySearch(loc, time) &&
                 std::find(loc.categories.begin(), loc.categories.end(), key) != loc.categories.end();
        });
    searches.push_back({{"what", "category"}, {"category", key}, {"count", count}});
  }
  // Locations with an active period are skipped, because their absence depends on the time. What
  // remains is refused by its status alone, such as the planner's "Old server room" with status 2
  // and "Riser shaft" with status 1.
  for (const auto& loc : venue.locations) {
    if (!offeredBySearch(loc, time) && !loc.activeFrom && !loc.activeTo)
      searches.push_back(
          {{"what", "not offered by search"}, {"query", loc.name.at("en")}, {"absent", loc.id}});
  }
  return searches;
}

}  // namespace

// Counts directly from the plan instead of from the JSON built above, in one pass over the
// locations and one over the buildings.
json manifest(const PlannedVenue& venue, const SampleIdentity& identity, std::uint64_t seed,
              const std::vector<std::string>& languages) {
  json byType = json::object(), byBaseType = json::object(), floorsByBuilding = json::object();
  // Every catalogue type starts at 0, so unused types are listed as well. It also keeps get<int>()
  // below from meeting a null, on which it throws. Base types have no such start and appear only
  // when used.
  for (const auto& type : locationTypes()) byType[type.name] = 0;
  int inactive = 0, notSearchable = 0, withPeriod = 0, withHoles = 0, bookable = 0, ownRules = 0;
  for (const auto& loc : venue.locations) {
    byType[loc.type] = byType[loc.type].get<int>() + 1;
    const std::string base = baseTypeText(locationType(loc.type).base);
    byBaseType[base] = byBaseType.value(base, 0) + 1;
    const int status = loc.status.value_or(3);
    // A location is counted in one of the two groups at most: status 0 or 2 is inactive, and
    // status 1 is active but not searchable.
    if (!(status & 1))
      ++inactive;
    else if (!(status & 2))
      ++notSearchable;
    if (loc.activeFrom || loc.activeTo) ++withPeriod;
    // The first ring is the outline, so a second one means a hole. Point locations have no rings
    // and do not count.
    if (loc.polygon.size() > 1) ++withHoles;
    if (loc.bookable) ++bookable;
    if (loc.ownDisplayRule) ++ownRules;
  }
  int floors = 0, multiPolygonFloors = 0;
  for (const auto& b : venue.buildings) {
    floorsByBuilding[b.administrativeId] = b.floors.size();
    floors += static_cast<int>(b.floors.size());
    // The comparison adds 1 or 0. In the plan without towers, NEX has four floors and LAB three,
    // giving 7 floors, of which the LAB ground floor is the one with several parts.
    for (const auto& f : b.floors) multiPolygonFloors += f.parts.size() > 1;
  }
  return {{"generator", "corvella_sample_venue"},
          {"seed", seed},
          {"solutionId", identity.solutionId},
          {"timestamp", identity.timestamp},
          {"languages", languages},
          {"venueKey", lowerAscii(venue.key)},
          {"counts",
           {{"venues", 1},
            {"buildings", venue.buildings.size()},
            {"floors", floors},
            {"floorsByBuilding", floorsByBuilding},
            {"multiPolygonFloors", multiPolygonFloors},
            {"locations", venue.locations.size()},
            {"locationsByType", byType},
            {"locationsByBaseType", byBaseType},
            {"inactiveLocations", inactive},
            {"notSearchableLocations", notSearchable},
            {"locationsWithActivePeriod", withPeriod},
            {"locationsWithHoles", withHoles},
            {"bookableLocations", bookable},
            {"locationsWithOwnDisplayRule", ownRules},
            {"types", locationTypes().size()},
            {"categories", categories().size()},
            {"userRoles", userRoles().size()}}},
          {"searches", knownSearches(venue, identity.timestamp)}};
}

}  // namespace sample_venue
