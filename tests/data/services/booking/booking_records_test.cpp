// The booking service's records and addresses without a server: the query items of a
// bookable query, the addresses of bookings queries, deletions, the booking record's JSON
// and its location invariants, and the readers of the service's answers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Public/data/text/HXDateText.h"
#include "Public/services/booking/HXBookingService.h"
#include "platform/net/url_text.h"
#include "tests/data/services/test_services.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {
namespace {

using nlohmann::json;
using platform::UrlQueryItem;

const std::string kBookingHost = "https://booking.test";
// Written with milliseconds and a Z, the form the service and the records write, because the tests
// compare these texts literally.
const std::string kStart = "2024-03-01T09:00:00.000Z";
const std::string kEnd = "2024-03-01T10:30:00.000Z";

// Reads a real location from a GeoJSON feature. Given properties are merged over the defaults, and
// a key present in both takes the given value.
std::shared_ptr<HXLocation> locationOf(const std::string& id, const std::string& baseType,
                                       json properties = {}) {
  json feature = {{"type", "Feature"},
                  {"id", id},
                  {"geometry", {{"type", "Point"}, {"coordinates", {12.5, 55.6}}}},
                  {"properties", {{"name", id}, {"locationType", baseType}}}};
  // Without properties the argument is null, and update() would throw on it.
  if (properties.is_object()) feature["properties"].update(properties);
  auto location = HXLocation::fromJson(feature);
  // An ASSERT cannot be used in a function that returns a value, so a failed read is recorded here
  // and the caller gets null.
  EXPECT_TRUE(location) << id;
  return location;
}

// Only id and key are set. The query sends the key, but looks at the id to decide whether the
// venue counts, so the cases below vary them separately.
std::shared_ptr<HXVenue> venueWith(std::string id, std::string key) {
  auto venue = std::make_shared<HXVenue>();
  venue->setVenueId(std::move(id));
  venue->setVenueKey(std::move(key));
  return venue;
}

// Takes both ids for the same reason: the administrative id is what gets sent, while an empty
// building id makes the query ignore the building.
std::shared_ptr<HXBuilding> buildingWith(std::string id, std::string administrativeId) {
  auto building = std::make_shared<HXBuilding>();
  building->setBuildingId(std::move(id));
  building->setAdministrativeId(std::move(administrativeId));
  return building;
}

// Sets up an API key, a host and a query that already has a valid time window. Tests copy the
// query and change the copy, so a refusal or an extra item comes from that one change.
class BookingRecordsTest : public ::testing::Test {
 protected:
  BookingRecordsTest()
      : services([](HXServices& s) {
          // The key becomes the first part of the path, as in /KEY1/api/booking.
          s.entryClass.apiKey = [] { return std::optional<std::string>("KEY1"); };
          s.backend.endpoints.bookingUrl = kBookingHost;
        }) {
    query.setStartTime(hx_fromUtcIso8601(kStart));
    query.setEndTime(hx_fromUtcIso8601(kEnd));
  }

  // Gives the decoded items in the order of the address. A missing address fails the test and
  // yields an empty list, so nothing dereferences an empty optional.
  std::vector<UrlQueryItem> itemsOf(const std::optional<std::string>& url) {
    EXPECT_TRUE(url);
    return url ? platform::urlQueryItems(*url) : std::vector<UrlQueryItem>{};
  }

  // Members are built in this order and destroyed in reverse: the services are in place before the
  // booking service is fetched and stay until after the query is gone.
  TestPlatform platform;
  ScopedServices services;
  // The shared instance outlives the test, so whatever a test sets on it must be undone there.
  HXBookingService& service = *HXBookingService::sharedInstance();
  HXBookableQuery query;
};

// A list and not a map, because order and repeated names count in the comparisons.
std::vector<UrlQueryItem> items(std::vector<std::pair<std::string, std::string>> pairs) {
  std::vector<UrlQueryItem> result;
  for (auto& [name, value] : pairs) result.push_back({name, value});
  return result;
}

TEST_F(BookingRecordsTest, ABookableQueryWithStartAndEndOnlyGivesExactlyTheWindow) {
  auto url = service.urlForLocationsUsingQuery(query, HXBookableState::Available);
  ASSERT_TRUE(url);
  // The path is compared up to the question mark and the items separately, so a failure shows
  // which part is wrong. The state picks the last path segment: Available gives "available",
  // ConfiguredForBooking gives "bookable".
  EXPECT_EQ(url->substr(0, url->find('?')), kBookingHost + "/KEY1/api/booking/available");
  EXPECT_EQ(itemsOf(url), items({{"fromUtc", kStart}, {"toUtc", kEnd}}));
  auto configured = service.urlForLocationsUsingQuery(query, HXBookableState::ConfiguredForBooking);
  ASSERT_TRUE(configured);
  EXPECT_EQ(configured->substr(0, configured->find('?')), kBookingHost + "/KEY1/api/booking/bookable");
}

// Each case changes a copy of the base query and names the items it should add. The whole list is
// compared, so an unexpected item fails as well as a missing one.
TEST_F(BookingRecordsTest, EveryNarrowingGoesInInItsOrderAndOnlyUnderItsCondition) {
  struct Case {
    const char* name;
    std::function<void(HXBookableQuery&)> narrow;
    std::vector<std::pair<std::string, std::string>> extra;
  };
  const std::vector<Case> cases = {
      {"venue with an id sends its key",
       [](auto& q) { q.setVenue(venueWith("v1", "Campus")); },
       {{"venue", "campus"}}},
      {"venue with an empty id sends nothing", [](auto& q) { q.setVenue(venueWith("", "campus")); }, {}},
      {"floor index", [](auto& q) { q.setFloorIndex(-1); }, {{"floor", "-1"}}},
      {"building by its administrative id in lower case",
       [](auto& q) { q.setBuilding(buildingWith("b1", "HQ-North")); },
       {{"building", "hq-north"}}},
      {"building with an empty id sends nothing", [](auto& q) { q.setBuilding(buildingWith("", "HQ")); }, {}},
      {"floor location: its building text and floor number",
       [](auto& q) {
         // The location's own building text goes out as it stands, "Tower", whereas a building set
         // directly is sent in lower case. The venue cases differ in the same way.
         q.setLocation(locationOf("f2", "floor", {{"building", "Tower"}, {"floor", 2}}));
       },
       {{"building", "Tower"}, {"floor", "2"}}},
      {"building location: its first alias",
       [](auto& q) {
         // Only the first alias is sent; "old" must not appear.
         q.setLocation(locationOf("b9", "building", {{"aliases", {"main", "old"}}}));
       },
       {{"building", "main"}}},
      {"venue location: its venue text",
       [](auto& q) {
         q.setLocation(locationOf("v9", "venue", {{"venue", "Campus"}}));
       },
       {{"venue", "Campus"}}},
      {"any other location is a room",
       [](auto& q) { q.setLocation(locationOf("r1", "area")); },
       {{"room", "r1"}}},
      {"a venue and a room location send both",
       [](auto& q) {
         // Allowed together because they fill different items. Two sources for the same item are
         // refused, as the next test shows.
         q.setVenue(venueWith("v1", "campus"));
         q.setLocation(locationOf("r1", "room"));
       },
       {{"venue", "campus"}, {"room", "r1"}}},
      {"category and location type, empty ones left out",
       [](auto& q) {
         q.setCategory(std::string("meeting"));
         // An empty text counts as not set, so no "type" of any kind goes out.
         q.setLocationType(std::string(""));
       },
       {{"category", "meeting"}}},
      {"values are encoded, not able to add items",
       [](auto& q) { q.setCategory(std::string("a&b=c d")); },
       {{"category", "a&b=c d"}}},
  };
  for (const auto& c : cases) {
    HXBookableQuery narrowed = query;
    c.narrow(narrowed);
    auto expected = items({{"fromUtc", kStart}, {"toUtc", kEnd}});
    // The window comes first and the narrowing after it, so the case with venue and room expects
    // fromUtc, toUtc, venue, room. The items are compared decoded: without encoding, "a&b=c d"
    // would come back as two items, category "a" and b "c d".
    for (const auto& [name, value] : c.extra) expected.push_back({name, value});
    EXPECT_EQ(itemsOf(service.urlForLocationsUsingQuery(narrowed, HXBookableState::Available)), expected)
        << c.name;
  }
}

// Each refusal gives no address and logs its own message. The log keeps growing during the test,
// so the messages must differ for each check to prove its own case.
TEST_F(BookingRecordsTest, AQueryThatCannotBeSentIsRefusedWithTheReasonInTheLog) {
  HXBookableQuery twice = query;
  twice.setBuilding(buildingWith("b1", "hq"));
  // The ids b1 and b9 differ, but giving a building in two ways is enough for the refusal.
  twice.setLocation(locationOf("b9", "building"));
  EXPECT_FALSE(service.urlForLocationsUsingQuery(twice, HXBookableState::Available));
  EXPECT_TRUE(
      platform.logContains("[bs] Building is specified both directly and as HXlocation: HXBookableQuery {"));

  HXBookableQuery venueTwice = query;
  venueTwice.setVenue(venueWith("v1", "campus"));
  venueTwice.setLocation(locationOf("v9", "venue"));
  EXPECT_FALSE(service.urlForLocationsUsingQuery(venueTwice, HXBookableState::Available));
  EXPECT_TRUE(platform.logContains("[bs] Venue is specified both directly and as HXlocation"));

  HXBookableQuery open = query;
  // The start time is still set: one missing end of the window is enough.
  open.setEndTime(std::nullopt);
  EXPECT_FALSE(service.urlForLocationsUsingQuery(open, HXBookableState::Available));
  EXPECT_TRUE(platform.logContains("[bs] Missing startTime and/or endTime"));
}

// The organizer or the location decides the path and the first item; the window follows in both
// cases.
TEST_F(BookingRecordsTest, BookingsQueriesGoToTheUsersOrTheLocationsBookingsOrNowhere) {
  HXBookingsQuery byUser;
  byUser.setOrganizerId(std::string("user 7"));
  byUser.setStartTime(hx_fromUtcIso8601(kStart));
  byUser.setEndTime(hx_fromUtcIso8601(kEnd));
  auto url = service.urlForBookingsUsingQuery(byUser);
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->starts_with(kBookingHost + "/KEY1/api/booking/userbookings?"));
  EXPECT_EQ(itemsOf(url), items({{"userId", "user 7"}, {"fromUtc", kStart}, {"toUtc", kEnd}}));

  HXBookingsQuery byLocation = byUser;
  // The organizer is cleared because a query with both an organizer and a location is refused, as
  // shown further down.
  byLocation.setOrganizerId(std::nullopt);
  byLocation.setLocation(locationOf("r1", "room"));
  url = service.urlForBookingsUsingQuery(byLocation);
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->starts_with(kBookingHost + "/KEY1/api/booking/locationbookings?"));
  EXPECT_EQ(itemsOf(url), items({{"locationId", "r1"}, {"fromUtc", kStart}, {"toUtc", kEnd}}));

  HXBookingsQuery both = byLocation;
  both.setOrganizerId(std::string("user 7"));
  HXBookingsQuery open = byUser;
  open.setEndTime(std::nullopt);
  HXBookingsQuery nobody = byUser;
  nobody.setOrganizerId(std::nullopt);
  // Unlike the bookable queries above, these refusals write nothing to the log, so the number of
  // lines must stay the same. The three are: both an organizer and a location, no end time, and
  // neither organizer nor location.
  const auto linesBefore = platform.logLines().size();
  for (const auto* refused : {&both, &open, &nobody})
    EXPECT_FALSE(service.urlForBookingsUsingQuery(*refused));
  EXPECT_EQ(platform.logLines().size(), linesBefore) << "no log line for these";
}

TEST_F(BookingRecordsTest, ADeletionNamesTheBookingAndItsLocationInThatOrder) {
  HXBooking booking;
  // The slash has to come back unchanged from the query item, without being taken as part of the
  // path.
  booking.setBookingId(std::string("bk/1"));
  booking.setLocationId(std::string("r1"));
  auto url = service.urlForDeletingBooking(booking);
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->starts_with(kBookingHost + "/KEY1/api/booking?"));
  EXPECT_EQ(itemsOf(url), items({{"bookingId", "bk/1"}, {"locationId", "r1"}}));
  // Creating uses the same path as deleting, but without query items.
  EXPECT_EQ(service.urlForCreatingBooking(booking), kBookingHost + "/KEY1/api/booking");
}

// The input mixes wrong kinds on purpose: a number as description is dropped, the 3 among the
// invitees is skipped, and the text "true" still counts as managed.
TEST_F(BookingRecordsTest, ABookingReadsItsFieldsByKindAndWritesBackAllButManaged) {
  auto booking =
      HXBooking::newWithDictionary(json::parse(R"({"id": "bk1", "locationId": "r1", "title": "Stand-up",
      "description": 7, "inviteList": ["a", 3, "b"], "fromUtc": "2024-03-01T09:00:00Z",
      "toUtc": "2024-03-01T10:30:00.000Z", "managed": "true"})"));
  ASSERT_TRUE(booking);
  EXPECT_EQ(booking->bookingId(), "bk1");
  EXPECT_EQ(booking->bookingDescription(), std::nullopt) << "not a text";
  EXPECT_EQ(booking->participantIds(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(booking->isManaged());
  // The start was given without milliseconds and is written with them. The unset description and
  // the managed flag are left out.
  EXPECT_EQ(booking->asDictionary(), json::parse(R"({"id": "bk1", "locationId": "r1", "title": "Stand-up",
      "inviteList": ["a", "b"], "fromUtc": "2024-03-01T09:00:00.000Z", "toUtc": "2024-03-01T10:30:00.000Z"})"));

  // Fields missing from an update behave differently: texts are cleared, the invite list stays,
  // and the times change only when both are given. So the April start without an end leaves the
  // March start in place.
  booking->updateFromDictionary(json::parse(R"({"fromUtc": "2024-04-01T09:00:00.000Z", "managed": 0})"));
  EXPECT_EQ(booking->bookingId(), std::nullopt) << "texts not given are cleared";
  EXPECT_EQ(booking->startTime(), hx_fromUtcIso8601("2024-03-01T09:00:00.000Z"))
      << "only both times together";
  EXPECT_EQ(booking->participantIds().size(), 2u) << "kept when not a list";
  EXPECT_FALSE(booking->isManaged());

  EXPECT_FALSE(HXBooking::newWithDictionary(json()));
  EXPECT_FALSE(HXBooking::newWithDictionary(json::array()));
  // A booking with nothing set writes an empty object, not null.
  EXPECT_EQ(HXBooking().asDictionary(), json::object());
}

// Id and location must agree. Setting a location takes over its id, and setting a different id
// drops the location, so the two cannot name different rooms.
TEST_F(BookingRecordsTest, ALocationSetsTheIdAndAnotherIdLetsGoOfTheLocation) {
  auto room = locationOf("r1", "room");
  HXBooking booking;
  booking.setLocation(room);
  EXPECT_EQ(booking.locationId(), "r1");
  booking.setLocationId(std::string("r1"));
  EXPECT_EQ(booking.location(), room) << "the same id keeps it";
  booking.setLocationId(std::string("r2"));
  EXPECT_EQ(booking.location(), nullptr);
  EXPECT_EQ(booking.locationId(), "r2");

  booking.setLocation(room);
  // This was the last owner of the room. The booking's link goes empty with it, but the id remains
  // and still says which location was meant.
  room.reset();
  EXPECT_EQ(booking.location(), nullptr) << "held weakly";
  EXPECT_EQ(booking.locationId(), "r1");
}

// A single object is read as a list of one, and elements of the wrong kind are skipped. 42 and
// "text" are valid JSON but neither object nor list, so they give no result instead of an empty
// list.
TEST_F(BookingRecordsTest, AnswersAreReadAsBookingsOrIdsOrNotAtAll) {
  auto one = HXBookingService::bookingsFromData(R"({"id": "bk1"})");
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  auto list = HXBookingService::bookingsFromData(R"([{"id": "a"}, 5, "x", {"id": "b"}])");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 2u);
  for (const char* unreadable : {"", "not json", "42", "\"text\""})
    EXPECT_FALSE(HXBookingService::bookingsFromData(unreadable)) << unreadable;

  // Only texts are taken as ids. Here an object is refused, though the bookings reader accepts one
  // as a single booking.
  EXPECT_EQ(HXBookingService::locationIdsFromData(R"(["a", 1, "b", null])"),
            (std::vector<std::string>{"a", "b"}));
  for (const char* unreadable : {"", "{}", "<html>"})
    EXPECT_FALSE(HXBookingService::locationIdsFromData(unreadable)) << unreadable;

  auto room = locationOf("r1", "room");
  auto bookings = *HXBookingService::bookingsFromData(R"([{"id": "a", "locationId": "r1"}, {"id": "b"}])");
  // Matched by location id: booking "a" names r1 and gets the room, "b" names none and stays
  // without. Bookings hold the room weakly, so the local pointer has to live until the checks are
  // done.
  HXBookingService::assignLocations({room}, bookings);
  EXPECT_EQ(bookings[0]->location(), room);
  EXPECT_EQ(bookings[1]->location(), nullptr);
}

TEST_F(BookingRecordsTest, TheHeadersCarryTheTokenAndTheTenantOnlyWhenSet) {
  // Without a configuration there are no headers at all, which is different from an empty set.
  EXPECT_FALSE(service.bookingRequestHeaders());
  auto config = std::make_shared<HXBookingAuthConfig>("token-1");
  service.setAuthenticationConfig(config);
  EXPECT_EQ(service.bookingRequestHeaders(), (HXBookingService::Headers{{"user-access-token", "token-1"}}));
  // Changed after it was handed over: the service keeps the same object, so the tenant appears in
  // the next headers without setting the configuration again.
  config->setTenantId(std::string("tenant-9"));
  EXPECT_EQ(service.bookingRequestHeaders(),
            (HXBookingService::Headers{{"user-access-token", "token-1"}, {"provider-tenantid", "tenant-9"}}));
  // Clears the shared instance, so that later tests, and a repeat of this one, start without a
  // configuration.
  service.setAuthenticationConfig(nullptr);
}

}  // namespace
}  // namespace corvella::testing
