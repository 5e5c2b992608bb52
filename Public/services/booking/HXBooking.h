#pragma once
// One booking of the booking service: which location, when, who is invited, its title and
// description, and whether the service manages it (read, never sent back).
//
// The booked location is held weakly: a booking does not keep its location alive. Setting
// a location sets the location id to the location's; setting another location id lets go
// of a location whose id differs.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/records/HXLocation.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXBooking {
 public:
  HXBooking() = default;
  // A booking read from a JSON object (updateFromDictionary); none from anything else.
  static std::shared_ptr<HXBooking> newWithDictionary(const nlohmann::json& dictionary);

  // "id"
  const std::optional<std::string>& bookingId() const { return bookingId_; }
  void setBookingId(std::optional<std::string> v) { bookingId_ = std::move(v); }
  // "locationId"
  const std::optional<std::string>& locationId() const { return locationId_; }
  void setLocationId(std::optional<std::string> locationId);
  std::shared_ptr<HXLocation> location() const { return location_.lock(); }
  // Another location also takes its id; none lets go of the location and keeps the id.
  void setLocation(const std::shared_ptr<HXLocation>& location);
  // "fromUtc", "toUtc"
  const std::optional<platform::WallTime>& startTime() const { return startTime_; }
  void setStartTime(std::optional<platform::WallTime> v) { startTime_ = v; }
  const std::optional<platform::WallTime>& endTime() const { return endTime_; }
  void setEndTime(std::optional<platform::WallTime> v) { endTime_ = v; }
  // "inviteList"
  const std::vector<std::string>& participantIds() const { return participantIds_; }
  void setParticipantIds(std::vector<std::string> v) { participantIds_ = std::move(v); }
  // "title"
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> v) { title_ = std::move(v); }
  // "description"
  const std::optional<std::string>& bookingDescription() const { return bookingDescription_; }
  void setBookingDescription(std::optional<std::string> v) { bookingDescription_ = std::move(v); }
  // "managed": read, never written.
  bool isManaged() const { return isManaged_; }
  void setIsManaged(bool v) { isManaged_ = v; }

  // "id", "locationId", "title" and "description" are taken when texts and cleared
  // otherwise; "inviteList" (its texts) when it is a list; "fromUtc" and "toUtc" together
  // when both are texts; "managed" when it is a number, a boolean or a text ("true",
  // "yes", "1"). What is missing or of another kind leaves the rest unchanged.
  void updateFromDictionary(const nlohmann::json& dictionary);
  // The fields that are set ("inviteList" when not empty); never "managed".
  nlohmann::json asDictionary() const;

 private:
  std::optional<std::string> bookingId_;
  std::optional<std::string> locationId_;
  std::weak_ptr<HXLocation> location_;
  std::optional<platform::WallTime> startTime_;
  std::optional<platform::WallTime> endTime_;
  std::vector<std::string> participantIds_;
  std::optional<std::string> title_;
  std::optional<std::string> bookingDescription_;
  bool isManaged_ = false;
};

}  // namespace corvella
