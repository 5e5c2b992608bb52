// The location's core record and the values it is built from: dense ids through the
// current API key's location index, the parent chain through its readable keys, and the
// texts, status, geometry and floor the core searches.
#include <chrono>

#include "Private/data/locations/HXCoreGeometry.h"
#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXGeometryQueryProtocol.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXLocation.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/text.h"

namespace corvella {

namespace {

// Rounds down to a whole second, so the fraction of the current second never counts towards the
// active period.
double nowInWholeSeconds() {
  const auto now = platform::clock().wallNow();
  return static_cast<double>(std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count());
}

// Treats an empty text like an absent one, so that parentId moves on to the next level instead of
// building a key from a bare prefix.
std::optional<std::string> nonEmptyLowerCased(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return platform::lowerAscii(*text);
}

// The text's dense id in the index: -1 for no text, kNoIndexId without an index.
std::int32_t intIdIn(HXLocationSourceIndex* index, const std::optional<std::string>& text) {
  if (!text) return -1;
  return index ? index->intIdforStringId(text) : HXLocationSourceIndex::kNoIndexId;
}

}  // namespace

// A core record takes many dense ids and readable keys: it looks the current index up once.
struct HXLocation::CoreRecordBuilder {
  // Builds the whole record from one index, so its dense ids all belong together. The index may be
  // null: texts that exist then get kNoIndexId and absent ones still get -1.
  static CRCommon::Location record(const HXLocation& location, HXLocationSourceIndex* index) {
    CRCommon::Location record;
    record.locationId = intIdIn(index, location.locationId_);
    record.parentId = intIdIn(index, parentId(location, index));
    record.aliases = location.crAliases();
    record.groups = groups(location, index);
    // An inactive location gets neither of these two bits. An active one outside its period
    // carries both, so the active bit alone does not mean that it is active now.
    if (location.hx_isActive()) {
      record.status |= CRCommon::kLocationStatusActive;
      if (!location.isActiveForDate(nowInWholeSeconds()))
        record.status |= CRCommon::kLocationStatusOutsideActivePeriod;
    }
    if (location.hx_isSearchable()) record.status |= CRCommon::kLocationStatusSearchable;
    record.baseType = location.crBaseType();

    const std::string language = HXServices::currentLanguage();
    // Room for the name, the external id and at most one entry per field. The first two are added
    // even when they hold no text, while fields without a value or with an empty one are left out.
    record.properties.reserve(2 + location.fields_.size());
    record.properties.push_back({language, std::string(CRCommon::NAME), location.name()});
    record.properties.push_back(
        {language, std::string(CRCommon::EXTERNAL_ID), location.externalId_.value_or("")});
    for (const auto& [key, field] : location.fields_) {
      if (field && field->value() && !field->value()->empty())
        record.properties.push_back({language, platform::lowerAscii(key), *field->value()});
    }

    record.geometry = location.crGeometry();
    const auto floorNumber = location.floor();
    record.altitude = floorNumber ? crAltitude(*floorNumber) : 0.0f;
    record.typeId = intIdIn(index, location.type_);
    record.sourceId = 0;
    record.isIndoor = location.isIndoors();
    return record;
  }

  // Tries the building floor, then the building, then the venue, and looks up the first key that
  // can be formed. A key the index does not know is not followed by a try at the next level. A
  // location for which no key can be formed is its own parent, and that answer needs no index.
  static std::optional<std::string> parentId(const HXLocation& location, const HXLocationSourceIndex* index) {
    std::optional<std::string> key;
    // Floors, buildings and venues stand at or above the building floor, so they skip that key and
    // start with the building.
    const auto base = location.baseType();
    if (location.isIndoors() && base != HXLocationBaseTypeFloor && base != HXLocationBaseTypeBuilding &&
        base != HXLocationBaseTypeVenue)
      key = location.readableLocationIdForBuildingFloor();
    if (!key)
      if (const auto building = nonEmptyLowerCased(location.building())) key = "cr_b_" + *building;
    if (!key)
      if (const auto venue = nonEmptyLowerCased(location.venue())) key = "cr_v_" + *venue;
    if (!key) return location.locationId_;
    return index ? index->readableLocationId(*key) : std::nullopt;
  }

  // Gives one dense id per category, taken from the lower-cased category key; the category's value
  // plays no part.
  static std::vector<std::int32_t> groups(const HXLocation& location, HXLocationSourceIndex* index) {
    std::vector<std::int32_t> ids;
    ids.reserve(location.categories_.size());
    for (const auto& [key, value] : location.categories_)
      ids.push_back(intIdIn(index, platform::lowerAscii(key)));
    return ids;
  }
};

// Returns the cached record, building it on first use. With an index, each call also registers
// this location under its dense id, even when the record is already cached, which is what lets
// parentLocation find it.
std::shared_ptr<const CRCommon::Location> HXLocation::crLocation() const {
  const auto index = HXLocationSourceIndex::current();
  // Not cached: without an index the ids are placeholders, and a stored record would keep them
  // after an index appears.
  if (!index) return std::make_shared<const CRCommon::Location>(CoreRecordBuilder::record(*this, nullptr));
  // The lock yields null when no shared_ptr owns this location; it is then not registered, but
  // still gets its record.
  if (auto self = weak_from_this().lock())
    index->setLocationForCRLocationId(intIdIn(index.get(), locationId_),
                                      std::const_pointer_cast<HXLocation>(self));
  {
    platform::MutexLock lock(mutex_);
    if (crLocation_) return crLocation_;
  }
  // Built without holding the mutex, so two threads may both get here. The check under the second
  // lock keeps the record stored first, and both callers return that one.
  auto record = std::make_shared<const CRCommon::Location>(CoreRecordBuilder::record(*this, index.get()));
  platform::MutexLock lock(mutex_);
  if (!crLocation_) crLocation_ = std::move(record);
  return crLocation_;
}

// Passing null drops the cached record, so the next crLocation call with an index builds a new one
// from the current values.
void HXLocation::setCrLocation(std::shared_ptr<const CRCommon::Location> record) {
  platform::MutexLock lock(mutex_);
  crLocation_ = std::move(record);
}

// Builds afresh on every call and neither reads nor fills the cache, nor registers the location in
// the index.
CRCommon::Location HXLocation::initialiseCRLocation() const {
  return CoreRecordBuilder::record(*this, HXLocationSourceIndex::current().get());
}

std::int32_t HXLocation::crLocationId() const { return HXLocationSourceIndex::currentIntId(locationId_); }

// The index is fetched once, so the parent's key and its dense id come from the same one even if
// the current index changes meanwhile.
std::int32_t HXLocation::crParentId() const {
  const auto index = HXLocationSourceIndex::current();
  return intIdIn(index.get(), CoreRecordBuilder::parentId(*this, index.get()));
}

std::int32_t HXLocation::crTypeId() const { return HXLocationSourceIndex::currentIntId(type_); }

std::optional<std::string> HXLocation::parentId() const {
  return CoreRecordBuilder::parentId(*this, HXLocationSourceIndex::current().get());
}

// Needs both a building and a floor. Building "HQ" gives "hq-" followed by the floor number.
std::optional<std::string> HXLocation::readableLocationIdForBuildingFloor() const {
  const auto floorNumber = floor();
  const auto buildingText = building();
  if (!buildingText || !floorNumber) return std::nullopt;
  return platform::lowerAscii(*buildingText + "-" + platform::formatShortest(*floorNumber));
}

std::vector<std::int32_t> HXLocation::groups() const {
  return CoreRecordBuilder::groups(*this, HXLocationSourceIndex::current().get());
}

// Joins the aliases with commas, lower-cases them and splits again, so an alias that holds a comma
// becomes several: "HQ,Main" and "Lobby" give "hq", "main" and "lobby". Without aliases the result
// is one empty string, not an empty list.
std::vector<std::string> HXLocation::crAliases() const {
  std::string joined;
  for (std::size_t i = 0; i < aliases_.size(); ++i) joined += (i ? "," : "") + aliases_[i];
  joined = platform::lowerAscii(joined);
  std::vector<std::string> aliases;
  std::size_t start = 0;
  for (std::size_t comma = joined.find(','); comma != std::string::npos; comma = joined.find(',', start)) {
    aliases.push_back(joined.substr(start, comma - start));
    start = comma + 1;
  }
  aliases.push_back(joined.substr(start));
  return aliases;
}

// Maps the SDK's base types to the core's own numbers; a type not listed here becomes 0.
std::int32_t HXLocation::crBaseType() const {
  switch (baseType()) {
    case HXLocationBaseTypeRoom:
      return 1;
    case HXLocationBaseTypeFloor:
      return 3;
    case HXLocationBaseTypeBuilding:
      return 4;
    case HXLocationBaseTypeVenue:
      return 5;
    default:
      return 0;
  }
}

CRCommon::Geometry HXLocation::crGeometry() const {
  const auto point = geometry();
  // The namespace must be spelled out: inside this method the plain name would find the member,
  // which takes no arguments.
  CRCommon::Geometry core = point ? corvella::crGeometry(*point) : CRCommon::Geometry{};
  if (!hx_effectiveGeometry()) return core;
  // A polygon is asked before a multipolygon. Without a box of at least four values the bounds
  // made from the point stay as they are.
  std::optional<std::vector<double>> box;
  if (const auto& polygon = hx_polygon())
    box = polygon->bbox();
  else if (const auto& multiPolygon = hx_multiPolygon())
    box = multiPolygon->bbox();
  if (box && box->size() >= 4) {
    const auto& b = *box;
    // The box lists longitude before latitude and the bounds want the reverse, with the upper
    // corner first: 10, 55, 12, 57 becomes 57/12 and 55/10.
    core.bounds = {{b[3], b[2]}, {b[1], b[0]}};
  }
  return core;
}

// Finds the parent only if it was registered in the index, as crLocation does. A location that is
// its own parent gets itself back, so a walk up the chain must stop there.
std::shared_ptr<HXLocation> HXLocation::parentLocation() const {
  const auto index = HXLocationSourceIndex::current();
  return index ? index->locationForCRLocationId(crParentId()) : nullptr;
}

std::shared_ptr<platform::Operation> HXLocation::imageLoadingOperation() const {
  platform::MutexLock lock(mutex_);
  return imageLoadingOperation_;
}

// Replaces the operation and cancels the one before it; passing null just cancels.
void HXLocation::setImageLoadingOperation(std::shared_ptr<platform::Operation> operation) {
  platform::UniqueLock lock(mutex_);
  auto previous = std::exchange(imageLoadingOperation_, std::move(operation));
  // Unlocked before cancelling, so that code run by the cancellation can use this location's
  // locked methods without a deadlock.
  lock.unlock();
  if (previous) previous->cancel();
}

double HXLocation::area() const {
  const auto geometry = hx_effectiveGeometry();
  return geometry ? geometry->area() : 0.0;
}

}  // namespace corvella
