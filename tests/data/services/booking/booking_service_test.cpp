// The booking service against a loopback booking server beside the sample venue's content
// backend, with the SDK started on the sample's key: the query items and both booking
// headers, the POST and DELETE bodies, 403 as 101500, answers that are no bookings as
// errors, locations looked up among the sample's, every result on the main queue, and a
// developer log that never holds a credential.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Public/data/base/HXException.h"
#include "Public/data/text/HXDateText.h"
#include "Public/services/booking/HXBookingService.h"
#include "platform/net/url_text.h"
#include "tests/data/entry/corvella_fixture.h"

namespace corvella::testing {
namespace {

using nlohmann::json;

// The log test searches for this text as a substring, so it has to be distinctive enough not to
// turn up in an ordinary log line.
const std::string kToken = "booking-token-1";
const std::string kTenant = "tenant-9";
const std::string kStorage = "9ca08e4058dac9915c0252b1d1d87d42";  // "Storage B1.01"
const std::string kStairs = "644b09069c1911688d1986c5560fd6fa";   // "Stairs S1"
// The query items and the POST body are compared with these exact texts, so both times carry the
// three millisecond digits the SDK writes.
const std::string kStart = "2024-03-01T09:00:00.000Z";
const std::string kEnd = "2024-03-01T10:30:00.000Z";

// One completion's values, and whether it came on the main thread.
template <class Result>
struct Answer {
  // waitFor() ends as soon as this leaves zero, so an Answer serves one call; a second wait on the
  // same object would return at once with the old values.
  int calls = 0;
  bool onMain = false;
  // Starts out empty, which looks the same as a failed call's result. Tests therefore assert
  // waitFor() before they read it.
  Result result{};
  std::optional<HXError> error;

  // Value cannot be deduced from an empty argument list, so callers spell it out to match the
  // service's completion type. The function returned captures this, so the Answer must stay where
  // it is and outlive the call.
  template <class Value>
  std::function<void(Value, std::optional<HXError>)> callback() {
    return [this](Value value, std::optional<HXError> e) {
      ++calls;
      onMain = platform::isMainThread();
      result = std::move(value);
      error = std::move(e);
    };
  }
};

class BookingServiceTest : public CorvellaTest {
 protected:
  void SetUp() override {
    CorvellaTest::SetUp();
    provideSampleKey();
    // installServices() copies the services in place now and changes the booking address alone, so
    // whatever else has been set up stays as it was. The "booking" added here is the first part of
    // what path() builds.
    installServices(
        [this](HXServices& s) { s.backend.endpoints.bookingUrl = backend->baseUrl() + "booking"; });
    auto config = std::make_shared<HXBookingAuthConfig>(kToken);
    config->setTenantId(kTenant);
    service->setAuthenticationConfig(config);
  }
  // The service comes from sharedInstance(), so credentials set for one test would still be there
  // for the next. They are cleared before the base fixture is taken down.
  void TearDown() override {
    service->setAuthenticationConfig(nullptr);
    CorvellaTest::TearDown();
  }

  // With "available" this gives /booking/<key>/api/booking/available. Without an endpoint there is
  // no slash at the end, and that is the address bookings are posted to and deleted from. The API
  // key is part of the path, which matters to the log test.
  std::string path(const std::string& endpoint = "") const {
    return "/booking/" + backend->apiKey() + "/api/booking" + (endpoint.empty() ? "" : "/" + endpoint);
  }
  void answer(const std::string& method, const std::string& endpoint, LoopbackAnswer reply) {
    backend->server().answer(method, path(endpoint), std::move(reply));
  }
  // Matches on the path alone: the recorded targets still hold their query items, which the tests
  // read from them.
  std::vector<RecordedRequest> requestsTo(const std::string& endpoint = "") {
    return backend->server().requestsTo(path(endpoint));
  }
  // Completions arrive on the main queue, so the test has to run that queue while it waits;
  // blocking the thread instead would keep the callback from ever running.
  template <class Result>
  bool waitFor(const Answer<Result>& answer) {
    return platform.runMainUntil([&answer] { return answer.calls > 0; });
  }
  // A fresh query from 09:00 to 10:30 UTC for each caller, so a test may change its own, as the
  // one that removes the start time does.
  std::shared_ptr<HXBookableQuery> window() {
    auto query = std::make_shared<HXBookableQuery>();
    query->setStartTime(hx_fromUtcIso8601(kStart));
    query->setEndTime(hx_fromUtcIso8601(kEnd));
    return query;
  }
  // Sorted, so a comparison does not depend on the order the service gives: kStairs ("644b...")
  // comes before kStorage ("9ca0..."). No result and an empty list both give an empty vector, and
  // a location without an id shows up as "?".
  static std::vector<std::string> idsOf(const std::optional<HXBookingService::Locations>& locations) {
    std::vector<std::string> ids;
    if (locations)
      for (const auto& location : *locations) ids.push_back(location->locationId().value_or("?"));
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  std::shared_ptr<HXBookingService> service = HXBookingService::sharedInstance();
};

TEST_F(BookingServiceTest,
       AvailableLocationsAreAskedWithTheWindowAndBothHeadersAndComeBackAsTheSamplesLocations) {
  // Two of the four entries are real ids. The number 12 is no id and "no-such-location" is not in
  // the sample; both are left out without turning the answer into an error.
  answer("GET", "available", LoopbackAnswer::ok(json{kStorage, 12, kStairs, "no-such-location"}.dump()));
  auto query = window();
  query->setCategory(std::string("meeting"));
  Answer<std::optional<HXBookingService::Locations>> found;
  service->getBookableLocationsUsingQuery(query,
                                          found.callback<std::optional<HXBookingService::Locations>>());
  ASSERT_TRUE(waitFor(found));
  EXPECT_EQ(found.calls, 1);
  EXPECT_TRUE(found.onMain);
  EXPECT_FALSE(found.error);
  EXPECT_EQ(idsOf(found.result), (std::vector<std::string>{kStairs, kStorage}));

  auto sent = requestsTo("available");
  ASSERT_EQ(sent.size(), 1u);
  // Compares the whole list, so the order counts and an additional item would fail too.
  EXPECT_EQ(
      platform::urlQueryItems(sent[0].target),
      (std::vector<platform::UrlQueryItem>{{"fromUtc", kStart}, {"toUtc", kEnd}, {"category", "meeting"}}));
  EXPECT_EQ(sent[0].header("user-access-token"), kToken);
  EXPECT_EQ(sent[0].header("provider-tenantid"), kTenant);
  EXPECT_TRUE(sent[0].header("Corvella-Session-Token")) << "the SDK's own session goes along";
  EXPECT_TRUE(platform.logContains("[bs] GET "));
}

TEST_F(BookingServiceTest, AUsersBookingsGetTheirLocationsAndALocationsBookingsThatLocation) {
  // The three entries are a booking with a location, one without, and a plain string. The string
  // is dropped, while the booking without a location stays in the list, which makes two.
  answer("GET", "userbookings",
         LoopbackAnswer::ok(json{{{"id", "a"}, {"locationId", kStorage}}, {{"id", "b"}}, "skipped"}.dump()));
  auto query = std::make_shared<HXBookingsQuery>();
  query->setOrganizerId(std::string("user-7"));
  query->setStartTime(hx_fromUtcIso8601(kStart));
  query->setEndTime(hx_fromUtcIso8601(kEnd));
  Answer<std::optional<HXBookingService::Bookings>> mine;
  service->getBookingsUsingQuery(query, mine.callback<std::optional<HXBookingService::Bookings>>());
  ASSERT_TRUE(waitFor(mine));
  EXPECT_TRUE(mine.onMain);
  ASSERT_TRUE(mine.result);
  ASSERT_EQ(mine.result->size(), 2u);
  ASSERT_TRUE((*mine.result)[0]->location());
  EXPECT_EQ((*mine.result)[0]->location()->name(), "Storage B1.01");
  // Booking "b" names no location, and that is no error: its location is simply left empty.
  EXPECT_FALSE((*mine.result)[1]->location());
  EXPECT_EQ(platform::urlQueryItems(requestsTo("userbookings").at(0).target).at(0),
            (platform::UrlQueryItem{"userId", "user-7"}));

  // json{{"id", "c"}} is a single object, {"id":"c"}, and not a list, yet the service hands back a
  // list of one booking.
  answer("GET", "locationbookings", LoopbackAnswer::ok(json{{"id", "c"}}.dump()));
  auto room = std::make_shared<HXLocation>();
  room->setLocationId(std::string("room-1"));
  // The same query now names a location in place of an organizer, which sends it to
  // locationbookings instead of userbookings.
  query->setOrganizerId(std::nullopt);
  query->setLocation(room);
  Answer<std::optional<HXBookingService::Bookings>> its;
  service->getBookingsUsingQuery(query, its.callback<std::optional<HXBookingService::Bookings>>());
  ASSERT_TRUE(waitFor(its));
  ASSERT_TRUE(its.result);
  ASSERT_EQ(its.result->size(), 1u);
  // Compares pointers: booking "c" names no location, and what it gets is the query's own object,
  // although "room-1" came from this test and not from the server.
  EXPECT_EQ((*its.result)[0]->location(), room);
}

TEST_F(BookingServiceTest, ABookingIsPostedAsItsJsonAndTheAnswerIsTheBookingMade) {
  // The replies are used up in this order, one for each performBooking() below: the booking made,
  // then the two that the loop names "an empty list" and "a page".
  backend->server().answerInTurn(
      "POST", path(),
      {LoopbackAnswer::ok(json{{"id", "new-1"}, {"locationId", kStorage}, {"managed", true}}.dump()),
       LoopbackAnswer::ok("[]"), LoopbackAnswer::ok("<html>busy</html>")});
  auto booking = std::make_shared<HXBooking>();
  booking->setLocationId(kStorage);
  booking->setTitle(std::string("Planning"));
  booking->setStartTime(hx_fromUtcIso8601(kStart));
  booking->setEndTime(hx_fromUtcIso8601(kEnd));
  // Set so that the comparison of the body below can show that this flag is not sent.
  booking->setIsManaged(true);

  Answer<std::shared_ptr<HXBooking>> made;
  service->performBooking(booking, made.callback<std::shared_ptr<HXBooking>>());
  ASSERT_TRUE(waitFor(made));
  EXPECT_TRUE(made.onMain);
  ASSERT_TRUE(made.result);
  EXPECT_EQ(made.result->bookingId(), "new-1");
  ASSERT_TRUE(made.result->location());
  EXPECT_EQ(made.result->location()->name(), "Storage B1.01");
  auto sent = requestsTo();
  ASSERT_EQ(sent.size(), 1u);
  // Comparing parsed JSON ignores the order of the keys but not additional ones, so this also
  // shows that neither an id nor the managed flag is in the body.
  EXPECT_EQ(json::parse(sent[0].body),
            (json{{"locationId", kStorage}, {"title", "Planning"}, {"fromUtc", kStart}, {"toUtc", kEnd}}));
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].header("user-access-token"), kToken);

  // An answer with no booking in it, or none at all, is no success.
  for (const char* answerName : {"an empty list", "a page"}) {
    // A new Answer for each pass, because waitFor() would return at once on one already called.
    Answer<std::shared_ptr<HXBooking>> refused;
    service->performBooking(booking, refused.callback<std::shared_ptr<HXBooking>>());
    ASSERT_TRUE(waitFor(refused)) << answerName;
    EXPECT_FALSE(refused.result) << answerName;
    ASSERT_TRUE(refused.error) << answerName;
    EXPECT_EQ(refused.error->code, HXURLError::BadServerResponse) << answerName;
  }
}

TEST_F(BookingServiceTest, ACancellationIsADeleteNamingTheBookingAndAnEmptyAnswerGivesTheSameBookingBack) {
  // The first DELETE gets a 204 without a body, the second a body that cannot be read as JSON.
  backend->server().answerInTurn("DELETE", path(),
                                 {LoopbackAnswer::withStatus(204), LoopbackAnswer::ok("not json")});
  auto booking = std::make_shared<HXBooking>();
  booking->setBookingId(std::string("bk-3"));
  booking->setLocationId(kStairs);
  Answer<std::shared_ptr<HXBooking>> cancelled;
  service->cancelBooking(booking, cancelled.callback<std::shared_ptr<HXBooking>>());
  ASSERT_TRUE(waitFor(cancelled));
  EXPECT_TRUE(cancelled.onMain);
  // Compares pointers: with nothing in the answer to read, the caller gets back the very object it
  // passed in.
  EXPECT_EQ(cancelled.result, booking);
  EXPECT_FALSE(cancelled.error);
  auto sent = requestsTo();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "DELETE");
  // The ids travel twice, as query items and again in the JSON body checked below.
  EXPECT_EQ(platform::urlQueryItems(sent[0].target),
            (std::vector<platform::UrlQueryItem>{{"bookingId", "bk-3"}, {"locationId", kStairs}}));
  EXPECT_EQ(json::parse(sent[0].body), (json{{"id", "bk-3"}, {"locationId", kStairs}}));

  // A body that is there but unreadable is treated differently from an empty one: the caller gets
  // an error and not its own booking back.
  Answer<std::shared_ptr<HXBooking>> unreadable;
  service->cancelBooking(booking, unreadable.callback<std::shared_ptr<HXBooking>>());
  ASSERT_TRUE(waitFor(unreadable));
  EXPECT_FALSE(unreadable.result);
  ASSERT_TRUE(unreadable.error);
}

TEST_F(BookingServiceTest, ARefusalIs101500AndNoCredentialReachesTheLog) {
  answer("GET", "bookable", LoopbackAnswer::withStatus(403, "{}"));
  // Marks where this request's lines begin, so that earlier lines can neither satisfy nor fail the
  // checks below.
  const auto linesBefore = platform.logLines().size();
  Answer<std::optional<HXBookingService::Locations>> refused;
  service->getLocationsConfiguredForBooking(window(),
                                            refused.callback<std::optional<HXBookingService::Locations>>());
  ASSERT_TRUE(waitFor(refused));
  EXPECT_TRUE(refused.onMain);
  EXPECT_FALSE(refused.result);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, HXErrorCode::Forbidden);

  const auto lines = platform.logLines();
  std::vector<std::string> requestLines(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore),
                                        lines.end());
  // These two checks show that the request and its failure were logged at all. Without them the
  // search for credentials could pass on an empty log.
  EXPECT_TRUE(std::any_of(requestLines.begin(), requestLines.end(),
                          [](const auto& line) { return line.find("[bs] GET ") != std::string::npos; }));
  EXPECT_TRUE(std::any_of(requestLines.begin(), requestLines.end(),
                          [](const auto& line) { return line.find("Error fetching") != std::string::npos; }));
  // The API key is part of each booking address, so a line that wrote out the full address would
  // fail here.
  for (const auto& line : requestLines) {
    for (const std::string& secret : {kToken, backend->apiKey(), std::string("sample-venue-session")})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

TEST_F(BookingServiceTest, AnAnswerThatIsNoListOfIdsIsAnErrorNotAnEmptySuccess) {
  // Valid JSON with a good status, but an object where a list of ids is expected. The optional
  // lets a caller tell this failure from an empty list, which would mean that nothing is free.
  answer("GET", "available", LoopbackAnswer::ok(R"({"message": "maintenance"})"));
  Answer<std::optional<HXBookingService::Locations>> found;
  service->getBookableLocationsUsingQuery(window(),
                                          found.callback<std::optional<HXBookingService::Locations>>());
  ASSERT_TRUE(waitFor(found));
  EXPECT_FALSE(found.result);
  ASSERT_TRUE(found.error);
  EXPECT_EQ(found.error->code, HXURLError::BadServerResponse);
}

// Two kinds of bad input end differently. A query lacking a value, here its start time, is
// answered through the completion, while a missing booking or completion throws from the call
// itself.
TEST_F(BookingServiceTest, AQueryWithoutAnAddressGets101200AndMissingArgumentsAreMisuse) {
  auto open = window();
  open->setStartTime(std::nullopt);
  Answer<std::optional<HXBookingService::Locations>> refused;
  service->getBookableLocationsUsingQuery(open,
                                          refused.callback<std::optional<HXBookingService::Locations>>());
  ASSERT_TRUE(waitFor(refused));
  EXPECT_TRUE(refused.onMain);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, HXErrorCode::InvalidParameter);
  EXPECT_TRUE(refused.error->userInfo.empty());

  // Counted after the refused query, so the comparison at the end covers the two misuses alone:
  // neither may reach the server.
  const auto requestsBefore = backend->server().requestCount();
  // Written as a try block because EXPECT_THROW would not let the test read the exception's
  // reason.
  try {
    service->performBooking(nullptr, [](auto, auto) {});
    ADD_FAILURE() << "no exception";
  } catch (const HXException& misuse) {
    EXPECT_EQ(misuse.reason(), "Invalid argument: booking");
  }
  EXPECT_THROW(service->getBookableLocationsUsingQuery(window(), nullptr), HXException);
  // The logged text names getLocationsForBooking and not the method called here, so a search of
  // the log for the public name would miss it.
  EXPECT_TRUE(platform.logContains("Invalid parameter not satisfying: completion in getLocationsForBooking"));
  EXPECT_EQ(backend->server().requestCount(), requestsBefore);
}

}  // namespace
}  // namespace corvella::testing
