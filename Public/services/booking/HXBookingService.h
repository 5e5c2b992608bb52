#pragma once
// The client of the booking service: which locations can be booked in a time window,
// which are set up for booking at all, the bookings of a location or of a user, and
// booking and cancelling.
//
// Every request carries the application's booking credentials (HXBookingAuthConfig) as
// the headers "user-access-token" and "provider-tenantid", waits for the SDK's session and
// is written to the developer log as "[bs] <method> <address>" with the API key masked;
// no credential is ever logged. Answers that name locations come back as the solution's
// HXLocation objects, looked up through the entry class's locations provider.
//
// The operations may be called from any thread and return at once; every completion is
// called exactly once, on the main queue. An absent query, booking or completion is a
// programming error: HXException "InvalidArgument" with the reason "Invalid argument: q"
// ("booking", "completion"), and nothing is sent. A query from which no address can be
// made gets 101200; an HTTP failure the HTTP layer's error (101500 for status 403, else
// 101300); an answer that cannot be read as what was asked for (not JSON, or of another
// shape), or a booking answer that holds no booking, an error of the URL domain
// (BadServerResponse), never an empty success.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXLocation.h"
#include "Public/services/booking/HXBookableQuery.h"
#include "Public/services/booking/HXBooking.h"
#include "Public/services/booking/HXBookingAuthConfig.h"
#include "Public/services/booking/HXBookingsQuery.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

namespace corvella {

// Which locations a bookable query asks for.
enum class HXBookableState {
  Available = 0,             // free for booking in the window ("available")
  ConfiguredForBooking = 1,  // set up for booking at all ("bookable")
};

class CORVELLA_EXPORT HXBookingService {
 public:
  using Locations = std::vector<std::shared_ptr<HXLocation>>;
  using Bookings = std::vector<std::shared_ptr<HXBooking>>;
  // The locations, or none with the error; a failed location lookup gives what was found
  // with its error.
  using LocationsCompletion =
      std::function<void(std::optional<Locations> locations, std::optional<HXError> error)>;
  // The bookings, or none with the error; a failed location lookup gives the bookings
  // without their locations, with its error.
  using BookingsCompletion =
      std::function<void(std::optional<Bookings> bookings, std::optional<HXError> error)>;
  // The booking, or none with the error (a failed location lookup as above).
  using BookingCompletion =
      std::function<void(std::shared_ptr<HXBooking> booking, std::optional<HXError> error)>;
  using Headers = std::map<std::string, std::string>;

  // The one service of the process, made on first use.
  static std::shared_ptr<HXBookingService> sharedInstance();

  // The credentials every later request carries; none by default (requests then go out
  // without the two headers).
  std::shared_ptr<HXBookingAuthConfig> authenticationConfig() const;
  void setAuthenticationConfig(std::shared_ptr<HXBookingAuthConfig> config);
  // "user-access-token" and, when set, "provider-tenantid"; none without credentials.
  std::optional<Headers> bookingRequestHeaders() const;

  // ---- operations ------------------------------------------------------------------------
  void getBookableLocationsUsingQuery(const std::shared_ptr<HXBookableQuery>& q,
                                      LocationsCompletion completion);
  void getLocationsConfiguredForBooking(const std::shared_ptr<HXBookableQuery>& q,
                                        LocationsCompletion completion);
  void getLocationsForBooking(const std::shared_ptr<HXBookableQuery>& q, HXBookableState bookableState,
                              LocationsCompletion completion);
  // A location's bookings get that location; a user's bookings get theirs looked up.
  void getBookingsUsingQuery(const std::shared_ptr<HXBookingsQuery>& q, BookingsCompletion completion);
  // POSTs the booking; the completion gets the booking the service made.
  void performBooking(const std::shared_ptr<HXBooking>& booking, BookingCompletion completion);
  // DELETEs the booking; the completion gets the booking the service answered, or the
  // one given when the answer has none (an empty body, an empty list).
  void cancelBooking(const std::shared_ptr<HXBooking>& booking, BookingCompletion completion);

  // ---- addresses ---------------------------------------------------------------------------
  // "<booking service>/<key>/api/booking/available" ("bookable") with "fromUtc", "toUtc"
  // and the items the query narrows by; none (and a line in the developer log saying why)
  // when a time is missing, or the venue or building is given both directly and as the
  // location.
  std::optional<std::string> urlForLocationsUsingQuery(const HXBookableQuery& query,
                                                       HXBookableState bookableState) const;
  // ".../userbookings?userId=…&fromUtc=…&toUtc=…" or ".../locationbookings?locationId=…&…";
  // none when the query names both an organizer and a location, neither an organizer nor a
  // location with an id, or misses a time.
  std::optional<std::string> urlForBookingsUsingQuery(const HXBookingsQuery& query) const;
  // The booking collection.
  std::optional<std::string> urlForCreatingBooking(const HXBooking& booking) const;
  // The booking collection with "bookingId" and "locationId".
  std::optional<std::string> urlForDeletingBooking(const HXBooking& booking) const;

  // ---- answers -----------------------------------------------------------------------------
  // One booking (an object) or a list of them (objects; other elements skipped); none for
  // anything else.
  static std::optional<Bookings> bookingsFromData(std::string_view data);
  // The texts of a list (other elements skipped); none for anything but a list.
  static std::optional<std::vector<std::string>> locationIdsFromData(std::string_view data);
  // Gives each booking the location with its location id, when one is among `locations`.
  static void assignLocations(const Locations& locations, const Bookings& bookings);

 private:
  HXBookingService() = default;

  mutable platform::Mutex mutex_;  // authenticationConfig_
  std::shared_ptr<HXBookingAuthConfig> authenticationConfig_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
