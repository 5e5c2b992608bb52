/*
 * Turns a booking query into one line of text for logging, appending the set fields in a fixed
 * order.
 */
#include "Public/services/booking/HXBookableQuery.h"

#include "Public/data/text/HXDateText.h"

namespace corvella {

std::string HXBookableQuery::description() const {
  std::string text = "HXBookableQuery {";
  bool first = true;
  // Puts ", " before every field but the first: venue "v1" and floor 20 give "HXBookableQuery
  // {venue: v1, floorIndex: 20}".
  auto add = [&](const char* name, const std::string& value) {
    text += (first ? "" : ", ") + std::string(name) + ": " + value;
    first = false;
  };
  if (startTime_) add("startTime", hx_toUtcIso8601(*startTime_));
  if (endTime_) add("endTime", hx_toUtcIso8601(*endTime_));
  if (venue_) add("venue", venue_->venueId());
  // A building without an id still appears, with an empty value.
  if (building_) add("building", building_->buildingId().value_or(""));
  if (floorIndex_) add("floorIndex", std::to_string(*floorIndex_));
  if (location_) add("location", location_->locationId().value_or(""));
  if (category_) add("category", *category_);
  if (locationType_) add("locationType", *locationType_);
  return text + "}";
}

}  // namespace corvella
