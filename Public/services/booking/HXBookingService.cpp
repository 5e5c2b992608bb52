/*
 * Runs the booking operations: each checks its arguments, builds an address, sends the request
 * from a background queue, reads the answer on the HTTP layer's queue and reports on the main
 * queue. An absent argument throws at once, while a query that yields no address is reported to
 * the completion as an invalid parameter. Answers name locations by id, so most paths end with a
 * lookup that turns ids into location objects. The only state the operations share here is the
 * credentials object, kept under a mutex and read as each request starts.
 */
#include "Public/services/booking/HXBookingService.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/backend/HXRequestLogText.h"
#include "Public/data/base/HXException.h"
#include "Public/data/entry/Corvella.h"
#include "Public/data/text/HXDateText.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/parameter_check.h"
#include "platform/foundation/text.h"
#include "platform/json/json_parse.h"
#include "platform/net/url_text.h"

namespace corvella {

using platform::DispatchQueue;

namespace {

using Bytes = HXDataProvider::Bytes;
using Locations = HXBookingService::Locations;
using Bookings = HXBookingService::Bookings;

// An absent argument: the failed-argument line, then the misuse exception.
void requireArgument(bool present, std::string_view name, std::string_view method, int line) {
  if (present) return;
  // The file name comes from here and the line from the caller's __LINE__; the two agree because
  // the callers are in this same file.
  const std::string fileName = std::filesystem::path(__FILE__).filename().string();
  platform::devLog(platform::invalidParameterMessage(name, method, fileName, line),
                   platform::LogLevel::Error);
  throw HXException("InvalidArgument", "Invalid argument: " + std::string(name));
}

// The query of a request: "name=value" items joined by "&", values encoded.
class QueryItems {
 public:
  // The first item brings the "?" and later ones the "&": "a" with 1, then "b" with 2, give
  // "?a=1&b=2". Names go in as they are, so they must be plain literals; only values are encoded.
  void add(std::string_view name, std::string_view value) {
    text_ += (text_.empty() ? "?" : "&") + std::string(name) + "=" + platform::percentEncodeQueryValue(value);
  }
  // With no items the address comes back unchanged. Since the text starts with "?", the address
  // must not already have a query.
  std::string after(const std::string& address) const { return address + text_; }

 private:
  std::string text_;
};

// The view points into the body and copies nothing, so the body must outlive it; the handlers keep
// theirs until they return. No body reads as an empty text.
std::string_view textOf(const std::optional<Bytes>& body) {
  if (!body) return {};
  return std::string_view(reinterpret_cast<const char*>(body->data()), body->size());
}

// True for the empty text as well, since all_of holds on an empty range.
bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// The second argument finishes the sentence, as in "the booking service's answer is not a list of
// bookings". The address enters the error only in its masked form.
HXError unreadableAnswer(const std::string& url, const std::string& what) {
  return platform::urlError(HXURLError::BadServerResponse, HXMaskedUrl(url),
                            "the booking service's answer " + what);
}

// Every completion reaches the application on the main queue.
template <class Completion, class... Values>
void answerOnMain(const Completion& completion, Values... values) {
  // The completion and values are copied into the block, because the calling frame may be gone by
  // the time the main queue runs it.
  DispatchQueue::main().async([completion, values...] { completion(values...); });
}

// The locations of the ids, through the entry class's locations provider; the answer on
// the main queue.
void lookUpLocations(std::vector<std::string> ids,
                     std::function<void(Locations, std::optional<HXError>)> done) {
  Corvella::locationsProvider()->getLocationsWithIds(
      ids,
      [done = std::move(done)](std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError> error) {
        Locations found;
        // Without a dataset or list the result is an empty list, not a missing one, and the
        // provider's error travels beside it.
        if (dataset && dataset->list()) found = *dataset->list();
        answerOnMain(done, std::move(found), std::move(error));
      });
}

// The distinct location ids of the bookings, in their order.
std::vector<std::string> locationIdsOf(const Bookings& bookings) {
  // The set finds repeats while the vector keeps the order: bookings at "b", "a", "b" give "b",
  // "a". Bookings with no id or an empty one are skipped, and null bookings must not be passed in.
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const auto& booking : bookings) {
    const auto& id = booking->locationId();
    if (id && !id->empty() && seen.insert(*id).second) ids.push_back(*id);
  }
  return ids;
}

// The bookings with their locations looked up, then `done` with the lookup's error.
void withLocations(Bookings bookings, std::function<void(Bookings, std::optional<HXError>)> done) {
  // Collected before the bookings are moved into the closure below; afterwards this variable would
  // be empty.
  auto ids = locationIdsOf(bookings);
  lookUpLocations(std::move(ids), [bookings = std::move(bookings), done = std::move(done)](
                                      Locations locations, std::optional<HXError> error) {
    // The bookings are shared objects, so the ones passed to `done` are those changed here. They
    // hold their locations weakly, and `locations` keeps the objects alive while `done` runs; an
    // application that needs them longer must hold them itself.
    HXBookingService::assignLocations(locations, bookings);
    // The bookings are handed on even when the lookup failed, so `done` may get both bookings and
    // an error.
    done(bookings, std::move(error));
  });
}

// Starts a request on the shared background queue: logs it, then hands the answer to
// `handle` on the HTTP layer's queue, or a failure to `fail`.
void send(const std::string& method, std::string url, std::optional<nlohmann::json> body,
          std::function<void(std::optional<Bytes>)> handle, std::function<void(HXError)> fail) {
  DispatchQueue::global().async([method, url = std::move(url), body = std::move(body),
                                 handle = std::move(handle), fail = std::move(fail)] {
    // Read when the request starts: the credentials the application set last.
    auto headers = HXBookingService::sharedInstance()->bookingRequestHeaders();
    // When the provider does not allow credentials for this address, both headers are dropped and
    // the request still goes out without them.
    if (!HXDataProvider::mayReceiveCredentials(url)) headers.reset();
    platform::devLog("[bs] " + method + " " + HXMaskedUrl(url));
    auto answer = [handle, fail](std::optional<Bytes> data, std::optional<HXError> error,
                                 std::optional<HXDataProvider::HttpResponse>) {
      // Either `fail` or `handle` runs for an answer, never both; data that arrives together with
      // an error is ignored.
      if (error) return fail(std::move(*error));
      handle(std::move(data));
    };
    // GET ignores the body, and every method other than GET and POST is sent as a deletion, so a
    // new method needs a branch of its own.
    if (method == "GET") {
      HXDataProvider::dataWithContentsOfURL(url, std::nullopt, headers, std::move(answer));
    } else if (method == "POST") {
      HXDataProvider::postJsonObject(body, url, headers, std::move(answer));
    } else {
      HXDataProvider::deleteJsonObject(body, url, headers, std::move(answer));
    }
  });
}

}  // namespace

std::shared_ptr<HXBookingService> HXBookingService::sharedInstance() {
  // Created on the first call, once even when several threads make it, and the same object is
  // returned from then on.
  static const std::shared_ptr<HXBookingService> service(new HXBookingService());
  return service;
}

std::shared_ptr<HXBookingAuthConfig> HXBookingService::authenticationConfig() const {
  // The lock covers the pointer, not the object behind it. The returned config stays alive for the
  // caller even if another one is set meanwhile, but changes to its fields are not guarded; to
  // switch credentials while requests may start, set a new object.
  platform::MutexLock lock(mutex_);
  return authenticationConfig_;
}

void HXBookingService::setAuthenticationConfig(std::shared_ptr<HXBookingAuthConfig> config) {
  platform::MutexLock lock(mutex_);
  authenticationConfig_ = std::move(config);
}

std::optional<HXBookingService::Headers> HXBookingService::bookingRequestHeaders() const {
  // Taken through the getter, so the mutex is free again before the headers are built. No config
  // gives no headers at all, which differs from an empty map.
  auto config = authenticationConfig();
  if (!config) return std::nullopt;
  Headers headers{{"user-access-token", config->accessToken()}};
  if (config->tenantId()) headers["provider-tenantid"] = *config->tenantId();
  return headers;
}

// ---- operations ----------------------------------------------------------------------------

void HXBookingService::getBookableLocationsUsingQuery(const std::shared_ptr<HXBookableQuery>& q,
                                                      LocationsCompletion completion) {
  getLocationsForBooking(q, HXBookableState::Available, std::move(completion));
}

void HXBookingService::getLocationsConfiguredForBooking(const std::shared_ptr<HXBookableQuery>& q,
                                                        LocationsCompletion completion) {
  getLocationsForBooking(q, HXBookableState::ConfiguredForBooking, std::move(completion));
}

// Shared by the two public variants, which differ only in the state they pass; that state selects
// the service address. The answer is a list of ids, so success takes two steps, the request and
// then the location lookup.
void HXBookingService::getLocationsForBooking(const std::shared_ptr<HXBookableQuery>& q,
                                              HXBookableState bookableState, LocationsCompletion completion) {
  requireArgument(q != nullptr, "q", "getLocationsForBooking", __LINE__);
  // Both checks come before any work, so misuse throws on the caller's thread and nothing is sent.
  requireArgument(bool(completion), "completion", "getLocationsForBooking", __LINE__);
  auto url = urlForLocationsUsingQuery(*q, bookableState);
  // Reported through the completion and later on the main queue, so the caller sees one route for
  // all failures but misuse.
  if (!url)
    return answerOnMain(completion, std::optional<Locations>(),
                        std::optional<HXError>(HXSDKError(HXErrorCode::InvalidParameter)));
  send(
      "GET", *url, std::nullopt,
      [completion, url = *url](std::optional<Bytes> body) {
        auto ids = locationIdsFromData(textOf(body));
        if (!ids) {
          return answerOnMain(completion, std::optional<Locations>(),
                              std::optional<HXError>(unreadableAnswer(url, "is not a list of location ids")));
        }
        // The lookup already answers on the main queue, so the completion is called directly. If
        // the lookup fails, it gets an error together with an empty list.
        lookUpLocations(std::move(*ids), [completion](Locations locations, std::optional<HXError> error) {
          completion(std::move(locations), std::move(error));
        });
      },
      [completion](HXError error) {
        answerOnMain(completion, std::optional<Locations>(), std::optional<HXError>(error));
      });
}

void HXBookingService::getBookingsUsingQuery(const std::shared_ptr<HXBookingsQuery>& q,
                                             BookingsCompletion completion) {
  requireArgument(q != nullptr, "q", "getBookingsUsingQuery", __LINE__);
  requireArgument(bool(completion), "completion", "getBookingsUsingQuery", __LINE__);
  auto url = urlForBookingsUsingQuery(*q);
  if (!url)
    return answerOnMain(completion, std::optional<Bookings>(),
                        std::optional<HXError>(HXSDKError(HXErrorCode::InvalidParameter)));
  // The location is captured now, so changing the query while the request is under way does not
  // affect which location the bookings receive.
  send(
      "GET", *url, std::nullopt,
      [completion, location = q->location(), url = *url](std::optional<Bytes> body) {
        auto bookings = bookingsFromData(textOf(body));
        if (!bookings) {
          return answerOnMain(completion, std::optional<Bookings>(),
                              std::optional<HXError>(unreadableAnswer(url, "is not a list of bookings")));
        }
        // A query by location needs no lookup: every booking returned gets the object the caller
        // gave, and setLocation also overwrites its location id with that object's. The bookings
        // hold it weakly, so it lasts only while something else owns it.
        if (location) {
          for (const auto& booking : *bookings) booking->setLocation(location);
          return answerOnMain(completion, std::optional<Bookings>(std::move(*bookings)),
                              std::optional<HXError>());
        }
        // Reached for a query by organizer, whose bookings may lie at different locations.
        withLocations(std::move(*bookings), [completion](Bookings found, std::optional<HXError> error) {
          completion(std::move(found), std::move(error));
        });
      },
      [completion](HXError error) {
        answerOnMain(completion, std::optional<Bookings>(), std::optional<HXError>(error));
      });
}

void HXBookingService::performBooking(const std::shared_ptr<HXBooking>& booking,
                                      BookingCompletion completion) {
  requireArgument(booking != nullptr, "booking", "performBooking", __LINE__);
  requireArgument(bool(completion), "completion", "performBooking", __LINE__);
  auto url = urlForCreatingBooking(*booking);
  if (!url)
    return answerOnMain(completion, std::shared_ptr<HXBooking>(),
                        std::optional<HXError>(HXSDKError(HXErrorCode::InvalidParameter)));
  // The dictionary is built here, on the caller's thread, so later changes to the booking do not
  // reach the request.
  send(
      "POST", *url, booking->asDictionary(),
      [completion, url = *url](std::optional<Bytes> body) {
        auto bookings = bookingsFromData(textOf(body));
        // An empty list counts as a failure too; the front() below relies on at least one booking.
        if (!bookings || bookings->empty()) {
          return answerOnMain(completion, std::shared_ptr<HXBooking>(),
                              std::optional<HXError>(unreadableAnswer(url, "holds no booking")));
        }
        withLocations(std::move(*bookings), [completion](Bookings made, std::optional<HXError> error) {
          // The completion gets the first booking read from the answer, a new object; the booking
          // passed in is not updated. A failed lookup still delivers it, along with the error.
          completion(made.front(), std::move(error));
        });
      },
      [completion](HXError error) {
        answerOnMain(completion, std::shared_ptr<HXBooking>(), std::optional<HXError>(error));
      });
}

void HXBookingService::cancelBooking(const std::shared_ptr<HXBooking>& booking,
                                     BookingCompletion completion) {
  requireArgument(booking != nullptr, "booking", "cancelBooking", __LINE__);
  requireArgument(bool(completion), "completion", "cancelBooking", __LINE__);
  auto url = urlForDeletingBooking(*booking);
  if (!url)
    return answerOnMain(completion, std::shared_ptr<HXBooking>(),
                        std::optional<HXError>(HXSDKError(HXErrorCode::InvalidParameter)));
  // The booking is captured as well, because an answer without content is reported with that same
  // object.
  send(
      "DELETE", *url, booking->asDictionary(),
      [completion, booking, url = *url](std::optional<Bytes> body) {
        const auto text = textOf(body);
        // No content is the usual answer to a deletion: the booking given is the one cancelled.
        auto bookings = isBlank(text) ? std::optional<Bookings>(Bookings{}) : bookingsFromData(text);
        if (!bookings) {
          return answerOnMain(completion, std::shared_ptr<HXBooking>(),
                              std::optional<HXError>(unreadableAnswer(url, "is not a booking")));
        }
        // Covers a blank body and an answer of "[]" alike, and needs no lookup.
        if (bookings->empty()) return answerOnMain(completion, booking, std::optional<HXError>());
        withLocations(std::move(*bookings), [completion](Bookings cancelled, std::optional<HXError> error) {
          completion(cancelled.front(), std::move(error));
        });
      },
      [completion](HXError error) {
        answerOnMain(completion, std::shared_ptr<HXBooking>(), std::optional<HXError>(error));
      });
}

// ---- addresses -----------------------------------------------------------------------------

std::optional<std::string> HXBookingService::urlForLocationsUsingQuery(const HXBookableQuery& query,
                                                                       HXBookableState bookableState) const {
  const auto& location = query.location();
  // Without a location the type falls back to the general one, so the tests below also check that
  // a location is there.
  const auto baseType = location ? location->baseType() : HXLocationBaseTypePoi;
  // Logs the reason with the whole query and returns no address, which the operation turns into an
  // invalid parameter error.
  auto refuse = [&](const std::string& reason) {
    platform::devLog("[bs] " + reason + ": " + query.description(), platform::LogLevel::Error);
    return std::nullopt;
  };
  // Both would add a "venue" item, so the request would name two venues; the building test below
  // prevents the same for "building".
  if (query.venue() && location && baseType == HXLocationBaseTypeVenue)
    return refuse("Venue is specified both directly and as HXlocation");
  if (query.building() && location && baseType == HXLocationBaseTypeBuilding)
    return refuse("Building is specified both directly and as HXlocation");
  // Checked before the times are dereferenced for "fromUtc" and "toUtc".
  if (!query.startTime() || !query.endTime()) return refuse("Missing startTime and/or endTime");

  auto api = HXCRAPI::sharedInstance();
  const std::string address = bookableState == HXBookableState::Available
                                  ? api->urlForFetchingBookableLocations(std::nullopt)
                                  : api->urlForFetchingLocationsConfiguredForBooking(std::nullopt);
  if (address.empty()) return std::nullopt;
  QueryItems items;
  items.add("fromUtc", hx_toUtcIso8601(*query.startTime()));
  items.add("toUtc", hx_toUtcIso8601(*query.endTime()));
  // The id only decides whether the item is added; the value sent is the venue key. The building
  // below works alike, with its administrative id in lowercase.
  if (query.venue() && !query.venue()->venueId().empty()) items.add("venue", query.venue()->venueKey());
  if (query.floorIndex()) items.add("floor", std::to_string(*query.floorIndex()));
  if (const auto& building = query.building(); building && !building->buildingId().value_or("").empty())
    items.add("building", platform::lowerAscii(building->administrativeId().value_or("")));
  // A location without an id adds nothing, whatever its type.
  if (location && !location->locationId().value_or("").empty()) {
    // The location's type decides which item it becomes: a floor gives its building and, when
    // known, its floor number; a building gives its first alias, or nothing without aliases; a
    // venue gives "venue"; the rest go as "room" with the location id.
    switch (baseType) {
      case HXLocationBaseTypeFloor:
        items.add("building", location->building().value_or(""));
        if (auto floor = location->floor()) items.add("floor", platform::formatShortest(*floor));
        break;
      case HXLocationBaseTypeBuilding:
        if (!location->aliases().empty()) items.add("building", location->aliases().front());
        break;
      case HXLocationBaseTypeVenue:
        items.add("venue", location->venue().value_or(""));
        break;
      default:
        items.add("room", *location->locationId());
        break;
    }
  }
  // An empty text is treated like an unset one and left out, as is an empty location type.
  if (!query.category().value_or("").empty()) items.add("category", *query.category());
  if (!query.locationType().value_or("").empty()) items.add("locationType", *query.locationType());
  return items.after(address);
}

std::optional<std::string> HXBookingService::urlForBookingsUsingQuery(const HXBookingsQuery& query) const {
  const auto& location = query.location();
  const auto& organizer = query.organizerId();
  // Together with the next line this demands one subject, an organizer or a location with an id,
  // and both times. Both subjects or neither give no address.
  if ((organizer && location) || !query.startTime() || !query.endTime()) return std::nullopt;
  if (!organizer && (!location || location->locationId().value_or("").empty())) return std::nullopt;
  auto api = HXCRAPI::sharedInstance();
  const std::string address = organizer ? api->urlForFetchingUserBookings(std::nullopt)
                                        : api->urlForFetchingLocationBookings(std::nullopt);
  if (address.empty()) return std::nullopt;
  QueryItems items;
  if (organizer) {
    items.add("userId", *organizer);
  } else {
    // The id can be dereferenced because, with no organizer, the checks above let only a location
    // with a non-empty id through.
    items.add("locationId", *location->locationId());
  }
  items.add("fromUtc", hx_toUtcIso8601(*query.startTime()));
  items.add("toUtc", hx_toUtcIso8601(*query.endTime()));
  return items.after(address);
}

std::optional<std::string> HXBookingService::urlForCreatingBooking(const HXBooking& /*booking*/) const {
  // The address is the same for every booking; what is booked travels in the request body.
  std::string address = HXCRAPI::sharedInstance()->urlForBooking(std::nullopt);
  if (address.empty()) return std::nullopt;
  return address;
}

std::optional<std::string> HXBookingService::urlForDeletingBooking(const HXBooking& booking) const {
  auto address = urlForCreatingBooking(booking);
  if (!address) return std::nullopt;
  QueryItems items;
  // Booking "b7" at "r1" gives "?bookingId=b7&locationId=r1". The names stay in the query even
  // when an id is unset, with the empty text as value.
  items.add("bookingId", booking.bookingId().value_or(""));
  items.add("locationId", booking.locationId().value_or(""));
  return items.after(*address);
}

// ---- answers -------------------------------------------------------------------------------

std::optional<Bookings> HXBookingService::bookingsFromData(std::string_view data) {
  auto json = platform::parseJson(data);
  if (!json) return std::nullopt;
  // A lone object counts as a list of one; the entry is not null, since newWithDictionary refuses
  // only what is not an object.
  if (json->is_object()) return Bookings{HXBooking::newWithDictionary(*json)};
  if (!json->is_array()) return std::nullopt;
  Bookings bookings;
  // Elements that are not objects are skipped, so [{"id": "a"}, 5] gives one booking, and a list
  // without objects gives an empty result, not a missing one.
  for (const auto& element : *json)
    if (auto booking = HXBooking::newWithDictionary(element)) bookings.push_back(std::move(booking));
  return bookings;
}

std::optional<std::vector<std::string>> HXBookingService::locationIdsFromData(std::string_view data) {
  auto json = platform::parseJson(data);
  // No result means the answer was not a list, which callers report as an error; "[]" is a valid
  // answer with no ids.
  if (!json || !json->is_array()) return std::nullopt;
  std::vector<std::string> ids;
  // Only strings are kept: ["r1", 7, "r2"] gives "r1" and "r2".
  for (const auto& element : *json)
    if (element.is_string()) ids.push_back(element.get<std::string>());
  return ids;
}

void HXBookingService::assignLocations(const Locations& locations, const Bookings& bookings) {
  std::map<std::string, std::shared_ptr<HXLocation>> byId;
  for (const auto& location : locations)
    if (location && location->locationId()) byId.emplace(*location->locationId(), location);
  for (const auto& booking : bookings) {
    // A booking with no id, or with one not among the locations, stays as it was.
    if (!booking->locationId()) continue;
    if (auto found = byId.find(*booking->locationId()); found != byId.end())
      booking->setLocation(found->second);
  }
}

}  // namespace corvella
