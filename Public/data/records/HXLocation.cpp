/*
 * Builds locations from GeoJSON features, points, other locations and location updates, and
 * afterwards keeps each one's floor, point and floor name in step. Venue, building, floor, floor
 * name and point are read and changed under mutex_ once a location is shared. Seldom set values
 * live in a separate block that is made on the first write, and live updates in that block go
 * through a dispatch queue common to all locations.
 */
#include "Public/data/records/HXLocation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Private/data/services/HXServices.h"
#include "Private/data/text/HXRecordText.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/records/HXBuilding.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXVenue.h"
#include "corvella_build_config.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/shared_block_arena.h"
#include "platform/foundation/text.h"

namespace corvella {

using namespace corvella::platform;

namespace {

// Both ends of each range are valid. A coordinate that is not a number fails the comparisons and
// so counts as invalid.
bool isValidCoordinate(const LocationCoordinate& c) {
  return c.latitude >= -90 && c.latitude <= 90 && c.longitude >= -180 && c.longitude <= 180;
}

// Points handed out earlier may be in use on other threads, so a point whose floor
// changes is replaced rather than changed in place.
std::shared_ptr<HXPoint> pointOnFloor(const HXPoint& point, double floor) {
  auto moved = std::static_pointer_cast<HXPoint>(point.copy());
  moved->setType(point.type());
  moved->setZValue(floor);
  return moved;
}

// The floor's integer value as a point's 32-bit floor index: floors beyond that range
// are clamped to its ends; a floor that is no number gives none.
std::optional<std::int32_t> floorIndexOf(double floor) {
  // The clamping comes before the cast because converting an out-of-range double to an integer is
  // undefined. So 3.9 gives 3, -1.5 gives -1 and 5e9 gives 2147483647.
  if (std::isnan(floor)) return std::nullopt;
  const double whole = std::trunc(floor);
  if (whole >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (whole <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(whole);
}

// The point of a location update: its floor as third value only when the update set one.
std::shared_ptr<HXPoint> updatePoint(const HXLocationUpdateContent& update) {
  const auto& at = update.position;
  if (!update.floorIsValid) return std::make_shared<HXPoint>(at.latitude, at.longitude);
  return std::make_shared<HXPoint>(at.latitude, at.longitude, static_cast<double>(update.floor));
}

// A missing field and a field without a value both give none.
std::optional<std::string> textOf(const std::shared_ptr<HXLocationField>& field) {
  return field ? field->value() : std::nullopt;
}

}  // namespace

// Delegates for the other defaults and adds a point at 0, 0 on floor 0. The reader of features
// uses the constructor without a point, since it sets one itself.
HXLocation::HXLocation() : HXLocation(DefaultsWithoutPoint{}) {
  geometry_ = std::make_shared<HXPoint>(0.0, 0.0, 0.0);
}

HXLocation::HXLocation(DefaultsWithoutPoint)
    : name_(""), locationId_("0"), floor_(0.0), venue_(""), building_(""), externalId_("") {}

// Leaves the floor unset, unlike the other constructors, so geometry() has no floor to carry over
// to the point.
HXLocation::HXLocation(Empty) {}

// The member pointer is a template argument, so the lambdas capture nothing and the unary plus can
// turn them into plain function pointers. Access for writing makes the block if there is none.
template <auto member>
JsonField<HXLocation> HXLocation::rarelySetField(std::string keyPath) {
  using Value = std::remove_cvref_t<decltype(std::declval<RarelySet&>().*member)>;
  return JsonField<HXLocation>(
      std::move(keyPath),
      +[](HXLocation& location) -> Value& { return location.rarelySetForWriting().*member; },
      +[](const HXLocation& location) -> const Value* {
        // Null when there is no block, so reading a field never makes one.
        return location.hasRarelySet() ? &(location.rarelySet().*member) : nullptr;
      });
}

const JsonMapping<HXLocation>& HXLocation::jsonMapping() {
  static const JsonMapping<HXLocation> mapping{
      {"properties.bookable", &HXLocation::isBookable_},
      {"properties.name", &HXLocation::name_, JsonOptional, HXOptionalLineBreakTextConversion()},
      {"id", &HXLocation::locationId_},
      rarelySetField<&RarelySet::activeFrom>("properties.activeFrom"),
      rarelySetField<&RarelySet::activeTo>("properties.activeTo"),
      {"properties.floor", &HXLocation::floor_},
      {"properties.type", &HXLocation::type_},
      {"properties.categories", &HXLocation::categories_},
      {"properties.venue", &HXLocation::venue_},
      {"properties.building", &HXLocation::building_},
      {"properties.externalId", &HXLocation::externalId_},
      rarelySetField<&RarelySet::descr>("properties.description"),
      {"properties.fields", &HXLocation::fields_},
      {"properties.aliases", &HXLocation::aliases_},
      rarelySetField<&RarelySet::imageURL>("properties.imageURL"),
      {"properties", &HXLocation::properties_, JsonOptional, HXJsonObjectConversion()},
      rarelySetField<&RarelySet::sourceId>("sourceId"),
      rarelySetField<&RarelySet::restrictions>("properties.restrictions"),
      {"properties.floorName", &HXLocation::floorName_},
      rarelySetField<&RarelySet::iconUrl>("iconUrl"),
      {"properties.locationType", &HXLocation::locationBaseTypeString_},
      rarelySetField<&RarelySet::typeDisplayRule>("typeDisplayRule"),
      rarelySetField<&RarelySet::displayRule>("properties.displayRule"),
  };
  return mapping;
}

namespace {
// The field table but its "properties" row: for a feature whose properties object is taken over whole.
const JsonMapping<HXLocation>& mappingWithoutProperties() {
  static const JsonMapping<HXLocation> mapping = HXLocation::jsonMapping().without("properties");
  return mapping;
}

bool isText(const nlohmann::json* value, std::string_view text) {
  // The kind is tested first because get_ref throws when the value is not text.
  return value && value->is_string() && value->get_ref<const std::string&>() == text;
}
}  // namespace

std::shared_ptr<HXLocation> HXLocation::fromJson(const nlohmann::json& feature, HXError* error) {
  return readFeature(feature, nullptr, error, nullptr);
}

std::shared_ptr<HXLocation> HXLocation::fromJson(nlohmann::json&& feature, HXError* error,
                                                 SharedBlockArena* arena) {
  // The feature is passed twice: once for reading and once as the object whose parts may be moved
  // out.
  return readFeature(feature, &feature, error, arena);
}

// The location is new and not yet shared: its guarded fields are filled without the lock.
std::shared_ptr<HXLocation> HXLocation::readFeature(const nlohmann::json& feature, nlohmann::json* owned,
                                                    HXError* error, SharedBlockArena* arena)
    CORVELLA_NO_THREAD_SAFETY_ANALYSIS {
  const nlohmann::json* geometry = feature.is_object() ? jsonValueAtKeyPath(feature, "geometry") : nullptr;
  if (!geometry || !geometry->is_object()) return nullptr;
  // Points into the properties object, so that object has to stay in place until the anchor has
  // been read.
  const nlohmann::json* anchor = jsonValueAtKeyPath(feature, "properties.anchor");
  // Set only when the caller gave the feature away and its "properties" is an object; otherwise
  // the mapping copies the properties.
  nlohmann::json* ownProperties = nullptr;
  if (owned)
    if (const auto properties = owned->find("properties");
        properties != owned->end() && properties->is_object())
      ownProperties = &*properties;

  auto location = arena ? arena->makeShared<HXLocation>(DefaultsWithoutPoint{})
                        : std::make_shared<HXLocation>(DefaultsWithoutPoint{});
  // Skipping the "properties" row avoids copying an object that is moved into the location at the
  // end.
  const auto& mapping = ownProperties ? mappingWithoutProperties() : jsonMapping();
  if (!fillJsonFields(*location, mapping, feature, error)) return nullptr;

  const nlohmann::json* type = jsonValueAtKeyPath(*geometry, "type");
  if (isText(type, "Polygon")) {
    // The type text lies inside the geometry object, so it is compared before that object is moved
    // from.
    auto polygon = owned ? HXPolygonGeometry::initWithDictionary(std::move((*owned)["geometry"]))
                         : HXPolygonGeometry::initWithDictionary(*geometry);
    if (!polygon) return nullptr;
    location->hx_setPolygon(std::move(polygon));
    auto point = anchor ? readJsonRecord<HXPoint>(*anchor) : nullptr;
    if (!point) return nullptr;  // a polygon without a readable anchor has no point to show
    location->geometry_ = std::move(point);
  } else if (isText(type, "Point")) {
    auto point = readJsonRecord<HXPoint>(*geometry);
    if (!point) return nullptr;
    location->geometry_ = std::move(point);
  } else {
    // Any other type of geometry still gives a location, placed at 0, 0 on floor 0.
    location->geometry_ = std::make_shared<HXPoint>(0.0, 0.0, 0.0);
  }
  // A rule without a clustering id takes the location's type, for example "shop"; an id already
  // given is kept.
  if (const auto& rule = location->displayRule(); rule && !rule->clusteringId())
    rule->setClusteringId(location->type_);
  location->hx_updateGeoDataStatusFromDict(feature);
  // Has to come after the field mapping, the anchor and the status update, since all of them read
  // the feature.
  if (ownProperties) location->properties_ = std::move(*ownProperties);
  return location;
}

// The location is new and not yet shared: its guarded fields are filled without the lock.
std::shared_ptr<HXLocation> HXLocation::initWithPoint(const HXPoint& point,
                                                      std::string name) CORVELLA_NO_THREAD_SAFETY_ANALYSIS {
  auto location = std::shared_ptr<HXLocation>(new HXLocation(Empty{}));
  location->name_ = std::move(name);
  // The point is copied, so the caller can go on changing its own.
  location->geometry_ = std::static_pointer_cast<HXPoint>(point.copy());
  return location;
}

// The location is new and not yet shared: its guarded fields are filled without the lock.
std::shared_ptr<HXLocation> HXLocation::initWithLocation(const HXLocation& other)
    CORVELLA_NO_THREAD_SAFETY_ANALYSIS {
  auto location = std::shared_ptr<HXLocation>(new HXLocation(Empty{}));
  // The new point is built from latitude, longitude and the other location's floor, with 0 when
  // that has none.
  if (const auto point = other.geometry())
    location->geometry_ = std::make_shared<HXPoint>(point->lat(), point->lng(), other.floor().value_or(0));
  location->name_ = other.name_;
  location->categories_ = other.categories_;
  location->floor_ = other.floor();
  location->setImage(other.image());
  location->properties_ = other.properties_;
  // Hands over the same rule object, whereas copy() hands over a copy of it.
  location->setDisplayRule(other.displayRule());
  return location;
}

// The location is new and not yet shared: its guarded fields are filled without the lock.
std::shared_ptr<HXLocation> HXLocation::copy() const CORVELLA_NO_THREAD_SAFETY_ANALYSIS {
  auto c = std::make_shared<HXLocation>();
  c->type_ = type_;
  // The source may be in use on other threads, so its guarded values are read through the locking
  // getters; only the new object is written directly.
  if (const auto point = geometry())
    c->geometry_ = std::static_pointer_cast<HXPoint>(point->copy());
  else
    c->geometry_ = nullptr;
  c->locationId_ = locationId_;
  c->setMarker(marker());
  if (const auto& rule = displayRule()) c->setDisplayRule(rule->copy());
  c->floor_ = floor();
  c->properties_ = properties_;
  c->name_ = name_;
  c->venue_ = venue();
  c->building_ = building();
  c->categories_ = categories_;
  c->aliases_ = aliases_;
  c->externalId_ = externalId_;
  c->fields_ = HXCopyLocationFields(fields_);
  c->setDescr(descr());
  c->hx_setPolygon(hx_polygon());
  c->setIconUrl(iIconUrl());
  c->setIcon(icon());
  c->setLabelCacheKey(labelCacheKey());
  c->setTypeDisplayRule(typeDisplayRule());
  c->locationBaseTypeString_ = locationBaseTypeString_;
  c->hx_setGeoDataStatus(hx_geoDataStatus());
  return c;
}

// Sorts the properties of an update by their type: the first name and description fill empty
// slots, aliases go to their own list, and the rest become free fields. With two "name" entries on
// a nameless location, the first becomes the name and the second goes to fields["name"]. For other
// types that repeat, the last one wins.
void HXLocation::addUpdateProperties(const std::vector<std::shared_ptr<HXLocationField>>& properties,
                                     HXLocationFields& fields, std::vector<std::string>& aliases) {
  for (const auto& property : properties) {
    if (!property || !property->type()) continue;
    const std::string& key = *property->type();
    if (key == "name") {
      if (!name_ || name_->empty())
        name_ = textOf(property);
      else
        fields[key] = property;
    } else if (key == "description") {
      if (!descr())
        setDescr(textOf(property));
      else
        fields[key] = property;
    } else if (key == "alias") {
      // An alias goes to the list only and is not entered in the free fields.
      if (auto alias = textOf(property)) aliases.push_back(*alias);
    } else if (key == "imageUrl") {
      // An image URL already set is kept, but the property is entered in the free fields either
      // way.
      if (!imageURL()) setImageURL(textOf(property));
      fields[key] = property;
    } else {
      fields[key] = property;
    }
  }
}

// The location is new and not yet shared: its guarded fields are filled without the lock.
std::shared_ptr<HXLocation> HXLocation::initWithLocationUpdate(const HXLocationUpdateContent& update)
    CORVELLA_NO_THREAD_SAFETY_ANALYSIS {
  // Each category key is mapped to itself, so "food" gives {"food": "food"} and duplicates fall
  // together. No categories give an empty table.
  auto categoryTable = [&] {
    Categories table;
    if (update.categories)
      for (const auto& key : *update.categories) table[key] = key;
    return table;
  };
  std::shared_ptr<HXLocation> location;
  if (!update.prototypeLocation) {
    location = std::shared_ptr<HXLocation>(new HXLocation(Empty{}));
    location->locationBaseTypeString_ = "poi";
    location->type_ = update.type;
    location->name_ = update.name;
    // A floor the update never set stays out of the point and the location.
    location->geometry_ = updatePoint(update);
    if (update.floorIsValid) location->floor_ = static_cast<double>(update.floor);
    location->setSourceId(update.sourceId);
    // Joins both ids, so equal location ids from two sources stay apart: integer ids 7 and 42 give
    // "7-42".
    location->locationId_ = std::to_string(update.sourceId) + "-" + std::to_string(update.locationId);
    location->categories_ = categoryTable();
    location->setIcon(update.icon);
    location->setIconUrl(update.iconUrl);
    location->addUpdateProperties(update.properties, location->fields_, location->aliases_);
  } else {
    const HXLocation& prototype = *update.prototypeLocation;
    // Changes are made on a copy, so the prototype keeps its own values. Each part the update
    // leaves out stays as copied.
    location = prototype.copy();
    bool changed = false;
    if (update.type) {
      location->type_ = update.type;
      changed = true;
    }
    if (prototype.displayRule()) {
      // Replaces the copied rule from copy() with the prototype's own rule object.
      location->setDisplayRule(prototype.displayRule());
      changed = true;
    }
    // An invalid position keeps the prototype's point. A valid one without a floor gives a point
    // without one, while the copied floor_ stays and is applied by geometry().
    if (isValidCoordinate(update.position)) {
      location->geometry_ = updatePoint(update);
      changed = true;
    }
    if (update.floorIsValid) {
      location->floor_ = static_cast<double>(update.floor);
      changed = true;
    }
    if (update.categories) {
      location->categories_ = categoryTable();
      changed = true;
    }
    if (update.icon) {
      location->setIcon(update.icon);
      changed = true;
    }
    if (update.iconUrl) {
      location->setIconUrl(update.iconUrl);
      changed = true;
    }
    if (update.name) {
      location->name_ = update.name;
      changed = true;
    }
    if (!update.properties.empty()) {
      // Collected in fresh containers, so what the update brings replaces the copied fields as a
      // whole: fields a and b with an update of c leave just c. If nothing is collected, the
      // copied ones stay.
      HXLocationFields fields;
      std::vector<std::string> aliases;
      location->addUpdateProperties(update.properties, fields, aliases);
      if (!fields.empty()) location->fields_ = std::move(fields);
      if (!aliases.empty()) location->aliases_ = std::move(aliases);
      location->setCrLocation(nullptr);
    } else if (changed) {
      location->setCrLocation(nullptr);
    }
  }
  // The lookup has to follow the choice of the point. Its answer replaces the venue and building
  // copied from a prototype, and both become none when nothing is found.
  HXVenueAtPoint found;
  const auto point = location->geometry();
  if (const auto services = HXServices::current(); services->content.venueAtPoint && point)
    found = services->content.venueAtPoint(*point);
  location->venue_ = found.venue ? std::optional(found.venue->venueKey()) : std::nullopt;
  location->building_ = found.building ? found.building->administrativeId() : std::nullopt;
  location->setIconMapAnchorValue(update.iconMapAnchor);
  return location;
}

// The location owns the block through a plain atomic pointer, so it has to delete it here.
HXLocation::~HXLocation() { delete rarelySet_.load(std::memory_order_acquire); }

// Without a block this gives one shared empty set. A reference taken then keeps showing the empty
// set even after a later write makes the block.
const HXLocation::RarelySet& HXLocation::rarelySet() const {
  static const RarelySet nothing;
  const RarelySet* block = rarelySet_.load(std::memory_order_acquire);
  return block ? *block : nothing;
}

HXLocation::RarelySet& HXLocation::rarelySetForWriting() {
  RarelySet* block = rarelySet_.load(std::memory_order_acquire);
  if (block) return *block;
  // Held by a unique_ptr until it is stored, so the thread that loses the race frees its spare
  // block on return.
  auto made = std::make_unique<RarelySet>();
  // Another thread may make the block at the same time: the first one stored is kept.
  if (rarelySet_.compare_exchange_strong(block, made.get(), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
    return *made.release();
  // The failed exchange has put the other thread's pointer into block, so both threads write to
  // the same one.
  return *block;
}

const std::shared_ptr<DispatchQueue>& HXLocation::sharedLocationQueue() {
  static const std::shared_ptr<DispatchQueue> queue =
      DispatchQueue::makeConcurrent(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXLocation");
  return queue;
}

void HXLocation::setName(std::optional<std::string> name) {
  // The marker is updated first because the name is moved away below; no name shows as an empty
  // title.
  if (const auto& marker = this->marker()) marker->setTitle(name.value_or(""));
  name_ = std::move(name);
}

std::optional<std::string> HXLocation::venue() const {
  MutexLock lock(mutex_);
  return venue_;
}

void HXLocation::setVenue(std::optional<std::string> v) {
  MutexLock lock(mutex_);
  venue_ = std::move(v);
}

std::optional<std::string> HXLocation::building() const {
  MutexLock lock(mutex_);
  return building_;
}

void HXLocation::setBuilding(std::optional<std::string> v) {
  MutexLock lock(mutex_);
  building_ = std::move(v);
}

bool HXLocation::isIndoors() const {
  MutexLock lock(mutex_);
  // An empty building text, which is the default, counts as outdoors.
  return building_ && !building_->empty();
}

std::optional<double> HXLocation::floor() const {
  MutexLock lock(mutex_);
  return floor_;
}

void HXLocation::setFloor(std::optional<double> floor) {
  // Keeps the raw properties in step, so getProperty("floor") gives the new value. Clearing the
  // floor changes neither the properties nor the point.
  if (floor && properties_ && properties_->is_object()) (*properties_)["floor"] = *floor;
  MutexLock lock(mutex_);
  floor_ = floor;
  if (floor && geometry_) geometry_ = pointOnFloor(*geometry_, *floor);
}

// Brings the point to floor_ when their indexes differ: a floor of 2.7 and a point on 0 give a new
// point on 2. The new point is stored, so further calls return the same object until something
// changes.
std::shared_ptr<HXPoint> HXLocation::geometry() const {
  MutexLock lock(mutex_);
  if (geometry_ && floor_) {
    const auto floorIndex = floorIndexOf(*floor_);
    if (floorIndex && geometry_->zIndex() != *floorIndex) geometry_ = pointOnFloor(*geometry_, *floorIndex);
  }
  return geometry_;
}

void HXLocation::setGeometry(const std::shared_ptr<HXPoint>& point) {
  // Clearing the point leaves the marker where it is.
  if (const auto& marker = this->marker(); marker && point) marker->setPosition({point->lat(), point->lng()});
  MutexLock lock(mutex_);
  // Stores a copy, so later changes to the caller's point do not reach the location.
  geometry_ = point ? std::static_pointer_cast<HXPoint>(point->copy()) : nullptr;
}

// Completes a point of two coordinates with the floor: [12.5, 55.6] on floor 2 becomes [12.5,
// 55.6, 2]. The point is replaced, not changed in place, as others may hold it.
std::shared_ptr<HXPoint> HXLocation::getPoint() const {
  {
    MutexLock lock(mutex_);
    if (geometry_ && floor_ && geometry_->coordinates().is_array() && geometry_->coordinates().size() < 3) {
      nlohmann::json coordinates = geometry_->coordinates();
      coordinates.push_back(*floor_);
      auto point = std::static_pointer_cast<HXPoint>(geometry_->copy());
      point->setType(geometry_->type());
      point->setCoordinates(std::move(coordinates));
      geometry_ = std::move(point);
    }
  }
  // Called after the block has released mutex_, since geometry() takes it again.
  return geometry();
}

// Takes the box of the polygon, else of the multipolygon, else of the point.
std::optional<MapCoordinateBounds> HXLocation::getCoordinateBounds() const {
  std::optional<std::vector<double>> box;
  if (auto polygon = hx_polygon()) box = polygon->bbox();
  if (!box)
    if (auto multi = hx_multiPolygon()) box = multi->bbox();
  if (!box)
    if (auto point = geometry()) box = point->bbox();
  if (!box || box->size() < 4) return std::nullopt;
  const auto& b = *box;
  // The box lists longitude before latitude, and its corners may come in any order: [12, 55, 10,
  // 56] gives the south-west corner at 55, 10 and the north-east one at 56, 12.
  return MapCoordinateBounds({std::min(b[1], b[3]), std::min(b[0], b[2])},
                             {std::max(b[1], b[3]), std::max(b[0], b[2])});
}

std::map<std::string, std::shared_ptr<HXLiveUpdate>> HXLocation::liveUpdates() const {
  // Returns a copy of the table, so the caller can walk it while updates go on.
  return sharedLocationQueue()->syncValue([this] { return rarelySet().liveUpdates; });
}

void HXLocation::setLiveUpdates(std::map<std::string, std::shared_ptr<HXLiveUpdate>> updates) {
  // The barrier keeps reads on the queue apart from this write. The call waits for it, so
  // capturing updates by reference is sound.
  sharedLocationQueue()->syncBarrier([this, &updates] {
    // Storing an empty table where no block exists would only make a block for nothing.
    if (!updates.empty() || hasRarelySet()) rarelySetForWriting().liveUpdates = std::move(updates);
  });
}

std::optional<std::string> HXLocation::floorName() const {
  {
    MutexLock lock(mutex_);
    if (floorName_ && !floorName_->empty()) return floorName_;
  }
  // The lock is released before this point because isIndoors() takes it itself.
  if (isIndoors()) {
    if (auto parent = parentLocation(); parent && parent->baseType() == HXLocationBaseTypeFloor) {
      const std::string name = parent->name();
      MutexLock lock(mutex_);
      // Kept for later calls, which then no longer ask the parent; setFloorName replaces it.
      floorName_ = name;
      return name;
    }
  }
  MutexLock lock(mutex_);
  return floorName_;
}

void HXLocation::setFloorName(std::optional<std::string> v) {
  MutexLock lock(mutex_);
  floorName_ = std::move(v);
}

// Looks in a fixed order: the location's own URL, the icon path of its display rule, then the rule
// of its type in the current solution.
std::optional<std::string> HXLocation::iconUrl() const {
  if (const auto& stored = iIconUrl()) return stored;
  if (const auto& rule = displayRule()) {
    if (auto path = rule->iconPath()) return path;
  }
  const auto services = HXServices::current();
  auto solution = services->content.currentSolution ? services->content.currentSolution() : nullptr;
  if (!solution || !type_) return std::nullopt;
  for (const auto& type : solution->types())
    if (type->name() == *type_) return type->displayRule() ? type->displayRule()->iconPath() : std::nullopt;
  return std::nullopt;
}

std::shared_ptr<HXLocationField> HXLocation::getFieldForKey(const std::optional<std::string>& key) const {
  if (!key) return nullptr;
  // An exact match goes first, so with both "Phone" and "phone" in the table each is found by its
  // own spelling. Another spelling gets the first match in table order.
  if (auto it = fields_.find(*key); it != fields_.end()) return it->second;
  for (const auto& [fieldKey, field] : fields_)
    if (equalsIgnoringCase(fieldKey, *key)) return field;
  return nullptr;
}

std::shared_ptr<HXLocationProperty> HXLocation::getProperty(const std::string& key) const {
  if (!properties_ || !properties_->is_object()) return nullptr;
  auto it = properties_->find(key);
  // Null and empty text count as absent, while 0 and false are real values and are returned.
  if (it == properties_->end() || it->is_null() ||
      (it->is_string() && it->get_ref<const std::string&>().empty()))
    return nullptr;
  return std::make_shared<HXLocationProperty>(*it, key);
}

bool HXLocation::isActiveForDate(double secondsSince1970) const {
  const auto from = activeFrom();
  const auto to = activeTo();
  // Both limits are exclusive and a missing one is open: from 100 to 200, the times 100 and 200
  // are inactive and 150 is active.
  return (!from || *from < secondsSince1970) && (!to || *to > secondsSince1970);
}

}  // namespace corvella
