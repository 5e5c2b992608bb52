/*
 * Collects what a source says about one location and turns it into an HXLocation. An update starts
 * either from bare ids or from an existing location, which then travels along as its prototype.
 * The setters and the add methods only gather values; location() copies them into an
 * HXLocationUpdateContent and hands that to HXLocation::initWithLocationUpdate. The update itself
 * is left unchanged by this, so it can be altered and turned into a further location.
 */
#include "Public/data/locations/HXLocationUpdate.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/foundation/number_text.h"

namespace corvella {

namespace {

// The whole number the text starts with (after blanks, with an optional sign); 0 when it
// starts with none. Values past the 64-bit range are clamped.
std::int64_t leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  // No digit was found: "abc", an empty text and a lone "-" all end here.
  if (i == digits) return 0;
  std::string number(text.substr(start, i - start));
  // What remains is digits with an optional minus, so a failed parse is taken as out of range and
  // the sign in front picks the limit.
  if (number.front() == '+') number.erase(0, 1);
  if (auto value = platform::parseInteger(number)) return *value;
  return number.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                               : std::numeric_limits<std::int64_t>::max();
}

// An empty text keeps its place between the tabs, so keys and values joined separately still match
// by position.
std::string joinedWithTabs(const std::vector<std::string>& texts) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) joined += '\t';
    joined += texts[i];
  }
  return joined;
}

}  // namespace

HXLocationUpdate::HXLocationUpdate(std::int64_t locationId, std::int64_t sourceId)
    : sourceId_(sourceId), locationId_(locationId) {}

std::shared_ptr<HXLocationUpdate> HXLocationUpdate::updateWithId(std::int64_t locationId,
                                                                 HXLocationSource& source) {
  return std::make_shared<HXLocationUpdate>(locationId, source.sourceId());
}

std::shared_ptr<HXLocationUpdate> HXLocationUpdate::updateWithLocation(
    const std::shared_ptr<HXLocation>& location) {
  std::int64_t locationId = 0;
  std::int64_t sourceId = 0;
  if (location) {
    if (const auto& id = location->locationId()) {
      // "room-0042" gives 42, "17" gives 17 and "room-a" gives 0.
      const std::size_t hyphen = id->rfind('-');
      locationId = leadingInteger(hyphen == std::string::npos ? std::string_view(*id)
                                                              : std::string_view(*id).substr(hyphen + 1));
    }
    sourceId = location->sourceId().value_or(0);
  }
  auto update = std::make_shared<HXLocationUpdate>(locationId, sourceId);
  update->prototypeLocation_ = location;
  return update;
}

// The first value creates the list, so an update without properties keeps it absent. A key added
// twice gives two fields, in the order of the calls.
void HXLocationUpdate::addPropertyValue(const std::string& value, const std::string& key) {
  if (!properties_) properties_.emplace();
  properties_->push_back(std::make_shared<HXLocationField>(key, key, value));
}

void HXLocationUpdate::addCategory(const std::optional<std::string>& category) {
  if (!category) return;
  if (!categories_) categories_.emplace();
  categories_->push_back(*category);
}

std::shared_ptr<HXLocation> HXLocationUpdate::location() const {
  HXLocationUpdateContent content;
  content.prototypeLocation = prototypeLocation_;
  content.sourceId = sourceId_;
  content.locationId = locationId_;
  content.type = type_;
  content.name = name_;
  content.position = position_;
  // The flag tells ground floor 0 from no floor: a floor set to 0 gives true and 0, an unset one
  // false and 0, so the marker value never reaches the content.
  content.floorIsValid = floor_ != HXLocationUpdateFloorInvalid;
  content.floor = content.floorIsValid ? floor_ : 0;
  content.categories = categories_;
  content.icon = icon_;
  content.iconUrl = iconUrl_;
  if (properties_) content.properties = *properties_;
  content.iconMapAnchor = iconMapAnchor_;
  return HXLocation::initWithLocationUpdate(content);
}

std::string HXLocationUpdate::debugDescription() const {
  std::vector<std::string> keys;
  std::vector<std::string> values;
  if (properties_) {
    // A null field adds an empty key and an empty value, which keeps both lists the same length.
    for (const auto& field : *properties_) {
      keys.push_back(field ? field->type().value_or("") : "");
      values.push_back(field ? field->value().value_or("") : "");
    }
  }
  const nlohmann::json description{{"type", type_.value_or("")},
                                   {"locationId", locationId_},
                                   {"sourceId", sourceId_},
                                   {"floor", floor_},
                                   {"lat", position_.latitude},
                                   {"lng", position_.longitude},
                                   {"field keys", joinedWithTabs(keys)},
                                   {"field values", joinedWithTabs(values)}};
  return description.dump();
}

}  // namespace corvella
