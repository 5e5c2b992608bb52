#pragma once
// One location of the solution: a room, an area or a point of interest, and also the
// venue, building and floor objects the SDK turns into locations. Read from a GeoJSON
// feature of the "locations" answer, built from a location source's update, or made at
// a point with a name (route origins, the user's position).
//
// Fields are plain storage filled by the thread that builds the location; afterwards map
// display changes its marker and images on the main thread. The values other threads
// touch are guarded: the geometry (its floor is aligned on reading, by replacing the
// point, never by changing one already handed out), the cached core record, the floor
// name taken from the parent floor, and the live updates (on the queue all locations
// share).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXGeometryProperties.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/records/HXLocationBaseType.h"
#include "Public/data/records/HXLocationField.h"
#include "Public/data/records/HXLocationProperty.h"
#include "Public/data/records/HXRecordImage.h"
#include "Public/data/records/display/HXLocationDisplayRule.h"
#include "core/records/location_records.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/operation.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_mapping.h"
#include "platform/mapkit/map_coordinate_bounds.h"

namespace corvella::platform {
class SharedBlockArena;
}

namespace corvella {

class HXLiveUpdate;
class HXLocation;

// The location's marker on the map (implemented by map display's markers): a location
// keeps its title and position in step with its name and point.
class CORVELLA_EXPORT HXLocationMarker {
 public:
  virtual ~HXLocationMarker() = default;
  virtual void setTitle(const std::string& title) = 0;
  virtual void setPosition(const corvella::platform::LocationCoordinate& position) = 0;
};

// What a location source's update says about one location; the update (`HXLocationUpdate
// location`) hands this to HXLocation::initWithLocationUpdate.
struct CORVELLA_EXPORT HXLocationUpdateContent {
  std::shared_ptr<HXLocation> prototypeLocation;
  std::int64_t sourceId = 0;
  std::int64_t locationId = 0;
  std::optional<std::string> type;
  std::optional<std::string> name;
  corvella::platform::LocationCoordinate position = corvella::platform::kLocationCoordinateInvalid;
  std::int64_t floor = 0;
  bool floorIsValid = false;  // false for HXLocationUpdateFloorInvalid
  std::optional<std::vector<std::string>> categories;
  HXImagePtr icon;
  std::optional<std::string> iconUrl;
  // Key in `type`, value in `value`.
  std::vector<std::shared_ptr<HXLocationField>> properties;
  std::optional<std::pair<double, double>> iconMapAnchor;
};

class CORVELLA_EXPORT HXLocation : public HXGeometryProperties,
                                   public std::enable_shared_from_this<HXLocation> {
 public:
  using Categories = std::map<std::string, nlohmann::json>;

  // A location with the defaults: id "0", name "", floor 0, empty venue, building and
  // external id, empty tables, at the point (0, 0) on floor 0.
  HXLocation();
  ~HXLocation() override;

 private:
  struct DefaultsWithoutPoint {};

 public:
  // The same defaults but no point, for the reader that sets the point itself (public for
  // make_shared; only the class can name its argument).
  explicit HXLocation(DefaultsWithoutPoint);

  // From one GeoJSON feature; none when the geometry is missing or unreadable, when a
  // polygon has no readable "properties.anchor", or when the mapping fails (its error
  // goes to `error`).
  static std::shared_ptr<HXLocation> fromJson(const nlohmann::json& feature, HXError* error = nullptr);
  // The same from a feature the caller gives up: its properties object is taken over, not copied.
  // With `arena`, the location's memory is cut from it (a reader of a whole list passes one).
  static std::shared_ptr<HXLocation> fromJson(nlohmann::json&& feature, HXError* error = nullptr,
                                              corvella::platform::SharedBlockArena* arena = nullptr);
  static const corvella::platform::JsonMapping<HXLocation>& jsonMapping();
  // A location with only a name and a point; every other value absent.
  static std::shared_ptr<HXLocation> initWithPoint(const HXPoint& point, std::string name);
  // At the other's point and floor, with its name, categories, floor, image, a copy of its
  // properties and its display rule; nothing else.
  static std::shared_ptr<HXLocation> initWithLocation(const HXLocation& other);
  // As a location source describes it; the venue and building come from the venue at the
  // point. An update whose floor was never set (`floorIsValid` false) gives a point of two
  // values and, without a prototype, no floor.
  static std::shared_ptr<HXLocation> initWithLocationUpdate(const HXLocationUpdateContent& update);
  // A copy; its tables are its own. The active period, bookable flag, restrictions,
  // image address, source id, floor name, image, live updates, icon anchor, multipolygon
  // and cached core record are not carried. A location without a point gives a copy
  // without one.
  std::shared_ptr<HXLocation> copy() const;

  // The one concurrent queue the live updates of all locations go through.
  static const std::shared_ptr<corvella::platform::DispatchQueue>& sharedLocationQueue();

  // --- fields
  bool isBookable() const { return isBookable_; }
  void setIsBookable(bool v) { isBookable_ = v; }
  // "" when none.
  std::string name() const { return name_.value_or(""); }
  // Also retitles the marker.
  void setName(std::optional<std::string> name);
  const std::optional<std::string>& locationId() const { return locationId_; }
  void setLocationId(std::optional<std::string> v) { locationId_ = std::move(v); }
  std::optional<double> activeFrom() const { return rarelySet().activeFrom; }
  void setActiveFrom(std::optional<double> v) {
    if (v || hasRarelySet()) rarelySetForWriting().activeFrom = v;
  }
  std::optional<double> activeTo() const { return rarelySet().activeTo; }
  void setActiveTo(std::optional<double> v) {
    if (v || hasRarelySet()) rarelySetForWriting().activeTo = v;
  }
  std::optional<double> floor() const;
  // Also writes "floor" into the properties and the point's floor value.
  void setFloor(std::optional<double> floor);
  const std::optional<std::string>& type() const { return type_; }
  void setType(std::optional<std::string> v) { type_ = std::move(v); }
  const Categories& categories() const { return categories_; }
  Categories& categories() { return categories_; }
  void setCategories(Categories v) { categories_ = std::move(v); }
  // The venue and building texts are guarded: the location service gives a location the
  // venue and building it lies in while others read the location.
  std::optional<std::string> venue() const;
  void setVenue(std::optional<std::string> v);
  std::optional<std::string> building() const;
  void setBuilding(std::optional<std::string> v);
  const std::optional<std::string>& roomId() const { return externalId_; }
  const std::optional<std::string>& externalId() const { return externalId_; }
  void setExternalId(std::optional<std::string> v) { externalId_ = std::move(v); }
  const std::optional<std::string>& descr() const { return rarelySet().descr; }
  void setDescr(std::optional<std::string> v) {
    if (v || hasRarelySet()) rarelySetForWriting().descr = std::move(v);
  }
  const HXLocationFields& fields() const { return fields_; }
  HXLocationFields& fields() { return fields_; }
  void setFields(HXLocationFields v) { fields_ = std::move(v); }
  const std::vector<std::string>& aliases() const { return aliases_; }
  void setAliases(std::vector<std::string> v) { aliases_ = std::move(v); }
  const std::optional<std::string>& imageURL() const { return rarelySet().imageURL; }
  void setImageURL(std::optional<std::string> v) {
    if (v || hasRarelySet()) rarelySetForWriting().imageURL = std::move(v);
  }
  // The point (none for a location made without one, such as a venue without an anchor),
  // its third value first aligned with the floor's integer value; a floor beyond the
  // 32-bit range of a point's floor index is clamped to that range's ends.
  std::shared_ptr<HXPoint> geometry() const;
  // Stores a copy of the point; also moves the marker.
  void setGeometry(const std::shared_ptr<HXPoint>& point);
  const HXImagePtr& image() const { return rarelySet().image; }
  void setImage(HXImagePtr v) {
    if (v || hasRarelySet()) rarelySetForWriting().image = std::move(v);
  }
  const std::shared_ptr<HXLocationMarker>& marker() const { return rarelySet().marker; }
  void setMarker(std::shared_ptr<HXLocationMarker> v) {
    if (v || hasRarelySet()) rarelySetForWriting().marker = std::move(v);
  }
  const std::optional<nlohmann::json>& properties() const { return properties_; }
  void setProperties(std::optional<nlohmann::json> v) { properties_ = std::move(v); }
  std::optional<std::int64_t> sourceId() const { return rarelySet().sourceId; }
  void setSourceId(std::optional<std::int64_t> v) {
    if (v || hasRarelySet()) rarelySetForWriting().sourceId = v;
  }
  const HXImagePtr& icon() const { return rarelySet().icon; }
  void setIcon(HXImagePtr v) {
    if (v || hasRarelySet()) rarelySetForWriting().icon = std::move(v);
  }
  const std::optional<std::vector<nlohmann::json>>& restrictions() const { return rarelySet().restrictions; }
  void setRestrictions(std::optional<std::vector<nlohmann::json>> v) {
    if (v || hasRarelySet()) rarelySetForWriting().restrictions = std::move(v);
  }
  // The newest live update per domain type, read and replaced on the shared queue.
  std::map<std::string, std::shared_ptr<HXLiveUpdate>> liveUpdates() const;
  void setLiveUpdates(std::map<std::string, std::shared_ptr<HXLiveUpdate>> updates);
  // Takes a live update, as one exclusive step on the shared queue: refused (false) when
  // the stored update of its domain type is newer (HXLiveUpdate::compareTimestamps; an
  // equal time is taken) or when its topic names no domain type. A position update also
  // moves the location: its point and floor, the highest display priority, and its core
  // record rebuilt from the new position.
  bool assignLiveUpdate(const std::shared_ptr<HXLiveUpdate>& update);
  // The stored update of the domain type, or none.
  std::shared_ptr<HXLiveUpdate> getLiveUpdateForDomainType(const std::string& domainType) const;
  // The property `key` of the stored update of the domain type, or none.
  std::optional<nlohmann::json> getLiveValueForKey(const std::string& key,
                                                   const std::string& domainType) const;
  // The stored name; else, indoors, the name of a parent floor location (then stored).
  std::optional<std::string> floorName() const;
  void setFloorName(std::optional<std::string> v);
  // The stored icon address.
  const std::optional<std::string>& iIconUrl() const { return rarelySet().iconUrl; }
  // The stored icon address; else the icon of the location's display rule; else that of
  // the current solution's type whose name equals the location's type exactly.
  std::optional<std::string> iconUrl() const;
  void setIconUrl(std::optional<std::string> v) {
    if (v || hasRarelySet()) rarelySetForWriting().iconUrl = std::move(v);
  }
  const std::optional<std::string>& locationBaseTypeString() const { return locationBaseTypeString_; }
  void setLocationBaseTypeString(std::optional<std::string> v) { locationBaseTypeString_ = std::move(v); }
  const std::shared_ptr<HXLocationDisplayRule>& typeDisplayRule() const {
    return rarelySet().typeDisplayRule;
  }
  void setTypeDisplayRule(std::shared_ptr<HXLocationDisplayRule> v) {
    if (v || hasRarelySet()) rarelySetForWriting().typeDisplayRule = std::move(v);
  }
  const std::shared_ptr<HXLocationDisplayRule>& displayRule() const { return rarelySet().displayRule; }
  void setDisplayRule(std::shared_ptr<HXLocationDisplayRule> v) {
    if (v || hasRarelySet()) rarelySetForWriting().displayRule = std::move(v);
  }
  const std::optional<std::pair<double, double>>& iconMapAnchorValue() const {
    return rarelySet().iconMapAnchor;
  }
  void setIconMapAnchorValue(std::optional<std::pair<double, double>> v) {
    if (v || hasRarelySet()) rarelySetForWriting().iconMapAnchor = v;
  }

  // Display state kept on the location for map display and the core bridge.
  std::optional<double> priority() const { return rarelySet().priority; }
  void setPriority(std::optional<double> v) {
    if (v || hasRarelySet()) rarelySetForWriting().priority = v;
  }
  const std::optional<std::string>& labelCacheKey() const { return rarelySet().labelCacheKey; }
  void setLabelCacheKey(std::optional<std::string> v) {
    if (v || hasRarelySet()) rarelySetForWriting().labelCacheKey = std::move(v);
  }
  // The pending icon load; storing another (or none) cancels the one stored before.
  std::shared_ptr<corvella::platform::Operation> imageLoadingOperation() const;
  void setImageLoadingOperation(std::shared_ptr<corvella::platform::Operation> operation);
  // Square metres of the effective geometry; 0 without one.
  double area() const;
  // The stored icon anchor; (0, 0) without one.
  std::pair<double, double> iconMapAnchor() const {
    return rarelySet().iconMapAnchor.value_or(std::pair{0.0, 0.0});
  }

  // --- the location core's view of the location (the core bridge)
  // The core record: built on the first read and kept until whoever changes a value it
  // mirrors clears it with setCrLocation(nullptr). Every read also registers this
  // location under its dense id in the current API key's location index. Without an API
  // key the record is built afresh on each read and nothing is registered.
  std::shared_ptr<const CRCommon::Location> crLocation() const;
  void setCrLocation(std::shared_ptr<const CRCommon::Location> record);
  // A new core record built from the location.
  CRCommon::Location initialiseCRLocation() const;
  // Dense ids (current location index) of the location id, the parent id and the type
  // (-1 without a type).
  std::int32_t crLocationId() const;
  std::int32_t crParentId() const;
  std::int32_t crTypeId() const;
  // The id of the floor location (indoors, for all but floors, buildings and venues), else
  // of the building location, else of the venue location, through the readable keys of
  // the current index: none when the key was never entered. A location with no building
  // and no venue is its own parent.
  std::optional<std::string> parentId() const;
  // "<building>-<floor number>", lower-cased; none without a building or a floor.
  std::optional<std::string> readableLocationIdForBuildingFloor() const;
  // Dense ids of the category keys, lower-cased, in key order.
  std::vector<std::int32_t> groups() const;
  // The aliases joined with ",", lower-cased and split at "," again: no aliases give one
  // empty alias.
  std::vector<std::string> crAliases() const;
  // The core's base type: 0 poi and area, 1 room, 3 floor, 4 building, 5 venue.
  std::int32_t crBaseType() const;
  // The point as position; the box of the polygon, else of the multipolygon, when the
  // location has an area geometry, else the point itself.
  CRCommon::Geometry crGeometry() const;
  // The location registered in the current index under crParentId(), or none.
  std::shared_ptr<HXLocation> parentLocation() const;

  // --- derived values
  HXLocationBaseType baseType() const { return as_HXLocationBaseType(locationBaseTypeString_); }
  bool isIndoors() const;
  // The point, with the floor appended to its coordinates when they lack one.
  std::shared_ptr<HXPoint> getPoint() const;
  // Bounds of the polygon's, else the multipolygon's, else the point's box.
  std::optional<corvella::platform::MapCoordinateBounds> getCoordinateBounds() const;
  // The field of exactly that key, else the first whose key matches in any case.
  std::shared_ptr<HXLocationField> getFieldForKey(const std::optional<std::string>& key) const;
  // The property under the key; none when missing or empty text.
  std::shared_ptr<HXLocationProperty> getProperty(const std::string& key) const;
  // Active after `activeFrom` and before `activeTo`, each bound exclusive; seconds since 1970.
  bool isActiveForDate(double secondsSince1970) const;

  std::optional<std::string> hx_name() const override { return name_; }

 private:
  // Reads a feature; with `owned` (the same feature, given up by the caller), its
  // properties object and polygon coordinates are moved into the location rather than copied.
  static std::shared_ptr<HXLocation> readFeature(const nlohmann::json& feature, nlohmann::json* owned,
                                                 HXError* error, corvella::platform::SharedBlockArena* arena);
  struct Empty {};
  explicit HXLocation(Empty);
  // Builds the core record and its ids through one location index (HXLocation_CoreRecord.cpp).
  struct CoreRecordBuilder;
  void addUpdateProperties(const std::vector<std::shared_ptr<HXLocationField>>& properties,
                           HXLocationFields& fields, std::vector<std::string>& aliases);

  // The values most locations never have: what map display keeps on a location, the
  // rarer values of the feature and the live updates. They live in a block of their own,
  // made when one of them is first stored and kept as long as the location. The block is
  // published atomically, so a thread that reads one value while another thread stores a
  // different one first sees either no block or the whole of it; each value is guarded as
  // it would be in the location itself.
  struct RarelySet {
    HXImagePtr image;
    std::shared_ptr<HXLocationMarker> marker;
    HXImagePtr icon;
    std::optional<std::pair<double, double>> iconMapAnchor;
    std::optional<double> priority;
    std::optional<std::string> labelCacheKey;
    std::optional<double> activeFrom;
    std::optional<double> activeTo;
    std::optional<std::string> descr;
    std::optional<std::string> imageURL;
    std::optional<std::int64_t> sourceId;
    std::optional<std::vector<nlohmann::json>> restrictions;
    std::optional<std::string> iconUrl;
    std::shared_ptr<HXLocationDisplayRule> typeDisplayRule;
    std::shared_ptr<HXLocationDisplayRule> displayRule;
    std::map<std::string, std::shared_ptr<HXLiveUpdate>> liveUpdates;  // on the shared location queue
  };
  bool hasRarelySet() const { return rarelySet_.load(std::memory_order_acquire) != nullptr; }
  // The block; one with nothing in it when the location has none.
  const RarelySet& rarelySet() const;
  RarelySet& rarelySetForWriting();
  // A field table row for a value of the block.
  template <auto member>
  CORVELLA_HIDDEN static corvella::platform::JsonField<HXLocation> rarelySetField(std::string keyPath);

  bool isBookable_ = false;
  std::optional<std::string> name_;
  std::optional<std::string> locationId_;
  std::optional<double> floor_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> type_;
  Categories categories_;
  std::optional<std::string> venue_ CORVELLA_GUARDED_BY(mutex_);     // guarded by mutex_
  std::optional<std::string> building_ CORVELLA_GUARDED_BY(mutex_);  // guarded by mutex_
  std::optional<std::string> externalId_;
  HXLocationFields fields_;
  std::vector<std::string> aliases_;
  mutable std::shared_ptr<HXPoint> geometry_ CORVELLA_GUARDED_BY(mutex_);  // guarded by mutex_
  std::optional<nlohmann::json> properties_;
  mutable std::optional<std::string> floorName_ CORVELLA_GUARDED_BY(mutex_);
  std::optional<std::string> locationBaseTypeString_;

  // floor_, geometry_, venue_, building_, floorName_, crLocation_, imageLoadingOperation_
  mutable platform::Mutex mutex_;  // the fields named above
  mutable std::shared_ptr<const CRCommon::Location> crLocation_ CORVELLA_GUARDED_BY(mutex_);
  std::shared_ptr<corvella::platform::Operation> imageLoadingOperation_ CORVELLA_GUARDED_BY(mutex_);
  std::atomic<RarelySet*> rarelySet_{nullptr};  // owned; made once, freed with the location
};

}  // namespace corvella
