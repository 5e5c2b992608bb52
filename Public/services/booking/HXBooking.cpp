/*
 * Converts a booking to and from its JSON object and keeps the location id in step with the weakly
 * held location. Reading goes through the setters, so a new location id in the JSON also drops a
 * location that no longer fits.
 */
#include "Public/services/booking/HXBooking.h"

#include <nlohmann/json.hpp>

#include "Public/data/text/HXDateText.h"
#include "platform/foundation/text.h"

namespace corvella {

namespace {

// A missing key and a value that is not a string both give no value, which the callers' setters
// then store as unset.
std::optional<std::string> textAt(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::shared_ptr<HXBooking> HXBooking::newWithDictionary(const nlohmann::json& dictionary) {
  if (!dictionary.is_object()) return nullptr;
  auto booking = std::make_shared<HXBooking>();
  booking->updateFromDictionary(dictionary);
  return booking;
}

void HXBooking::setLocationId(std::optional<std::string> locationId) {
  if (locationId == locationId_) return;
  locationId_ = std::move(locationId);
  // Runs after the new id is stored, since the location is compared with that id. One that already
  // matches is kept.
  if (auto location = location_.lock(); location && location->locationId() != locationId_) location_.reset();
}

void HXBooking::setLocation(const std::shared_ptr<HXLocation>& location) {
  // A location that has expired locks to null, so passing null then returns here, with the id
  // kept.
  if (location == location_.lock()) return;
  location_ = location;
  // Written directly: the location was just taken from the same object, so the check in
  // setLocationId has nothing to do.
  if (location) locationId_ = location->locationId();
}

void HXBooking::updateFromDictionary(const nlohmann::json& dictionary) {
  if (!dictionary.is_object()) return;
  setBookingId(textAt(dictionary, "id"));
  setLocationId(textAt(dictionary, "locationId"));
  setTitle(textAt(dictionary, "title"));
  setBookingDescription(textAt(dictionary, "description"));
  if (auto invited = dictionary.find("inviteList"); invited != dictionary.end() && invited->is_array()) {
    std::vector<std::string> participants;
    // Entries that are not strings are dropped: ["a", 5, "b"] gives "a" and "b".
    for (const auto& participant : *invited)
      if (participant.is_string()) participants.push_back(participant.get<std::string>());
    setParticipantIds(std::move(participants));
  }
  auto from = textAt(dictionary, "fromUtc");
  auto to = textAt(dictionary, "toUtc");
  // One text alone changes neither time, so a new start is not paired with an old end.
  if (from && to) {
    setStartTime(hx_fromUtcIso8601(*from));
    setEndTime(hx_fromUtcIso8601(*to));
  }
  if (auto managed = dictionary.find("managed"); managed != dictionary.end()) {
    if (managed->is_boolean()) {
      setIsManaged(managed->get<bool>());
    } else if (managed->is_number()) {
      // Any number but 0 counts as true.
      setIsManaged(managed->get<double>() != 0);
    } else if (managed->is_string()) {
      setIsManaged(platform::boolValue(managed->get<std::string>()));
    }
  }
}

nlohmann::json HXBooking::asDictionary() const {
  nlohmann::json dictionary = nlohmann::json::object();
  if (bookingId_) dictionary["id"] = *bookingId_;
  if (locationId_) dictionary["locationId"] = *locationId_;
  if (title_) dictionary["title"] = *title_;
  if (bookingDescription_) dictionary["description"] = *bookingDescription_;
  if (startTime_) dictionary["fromUtc"] = hx_toUtcIso8601(*startTime_);
  if (endTime_) dictionary["toUtc"] = hx_toUtcIso8601(*endTime_);
  if (!participantIds_.empty()) dictionary["inviteList"] = participantIds_;
  return dictionary;
}

}  // namespace corvella
