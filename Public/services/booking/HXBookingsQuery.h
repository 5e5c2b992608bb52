/*
 * Carries the criteria of a bookings request as plain values that start out empty; the setters
 * check nothing, so an unusable combination only shows when HXBookingService makes the address.
 */
#pragma once
// Whose bookings to list in a time window (required): a location's, or a user's (the
// organizer), never both.
#include <memory>
#include <optional>
#include <string>

#include "Public/data/records/HXLocation.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXBookingsQuery {
 public:
  const std::shared_ptr<HXLocation>& location() const { return location_; }
  // Leaves organizerId_ untouched: turning a user's query into a location's also takes
  // setOrganizerId(std::nullopt), or the query names both.
  void setLocation(std::shared_ptr<HXLocation> v) { location_ = std::move(v); }
  const std::optional<std::string>& organizerId() const { return organizerId_; }
  void setOrganizerId(std::optional<std::string> v) { organizerId_ = std::move(v); }
  const std::optional<platform::WallTime>& startTime() const { return startTime_; }
  void setStartTime(std::optional<platform::WallTime> v) { startTime_ = v; }
  const std::optional<platform::WallTime>& endTime() const { return endTime_; }
  void setEndTime(std::optional<platform::WallTime> v) { endTime_ = v; }

 private:
  // Shared with whoever set it, not copied; null means no location was chosen.
  std::shared_ptr<HXLocation> location_;
  std::optional<std::string> organizerId_;
  // Optional, so that an unset time differs from every real one.
  std::optional<platform::WallTime> startTime_;
  std::optional<platform::WallTime> endTime_;
};

}  // namespace corvella
