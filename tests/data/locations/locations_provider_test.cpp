// The locations provider over a location service of the test's own: argument checks
// answered at once, all locations and locations by id with the delegate told after the
// callback, debounced query requests, the radius box, venue, building and type patterns;
// and the location query read from a link.
#include <gtest/gtest.h>

#include "Public/data/locations/HXLocationQuery.h"
#include "Public/data/locations/HXLocationsProvider.h"
#include "platform/mapkit/sphere_geometry.h"
#include "tests/data/locations/location_service_fixture.h"

namespace corvella::testing {
namespace {

using Locations = std::vector<std::shared_ptr<HXLocation>>;

// One answer of the provider: the data set (or location) and error, and on which thread.
struct ProviderAnswer {
  // A count and not a flag, so that a request answered twice is noticed.
  int calls = 0;
  bool onMain = false;
  std::shared_ptr<HXLocationDataset> dataset;
  std::shared_ptr<HXLocation> location;
  std::optional<HXError> error;

  // The callback holds a pointer to this object, so the answer must stay in place and outlive the
  // request. A copy made afterwards would not be filled in.
  HXLocationsProvider::DatasetCompletion datasetCallback() {
    return [this](auto dataset, auto error) {
      ++calls;
      onMain = platform::isMainThread();
      this->dataset = dataset;
      this->error = error;
    };
  }
  // Leaves onMain untouched; only the data set callback records the thread.
  HXLocationsProvider::LocationCompletion locationCallback() {
    return [this](auto location, auto error) {
      ++calls;
      this->location = location;
      this->error = error;
    };
  }
  // Sorted, so that tests compare which locations were found and not their order. Without a data
  // set or list the result is empty, which looks the same as a search that found nothing; tests
  // that care check the data set or error too.
  std::vector<std::string> ids() const {
    std::vector<std::string> ids;
    if (dataset && dataset->list())
      for (const auto& location : *dataset->list()) ids.push_back(location->locationId().value_or("?"));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

class RecordingDelegate : public HXLocationsProviderDelegate {
 public:
  void onLocationsReady(const std::shared_ptr<HXLocationDataset>& dataset) override {
    heard.push_back(dataset);
  }
  // Keeps the pointers themselves, so a test can check that the delegate was given the same data
  // set object as the callback.
  std::vector<std::shared_ptr<HXLocationDataset>> heard;
};

class LocationsProviderTest : public LocationServiceFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because the provider is built over the fixture's service.
    LocationServiceFixture::SetUp();
    provider = std::make_shared<HXLocationsProvider>(service);
    provider->setDelegate(delegate);
  }
  // Registers the locations and waits until the service holds them.
  void serve(const Locations& locations) {
    service->registerLocationSources({std::make_shared<FixedSource>(locations)});
    // Registering alone is not enough: a request sent before the core queue has settled could find
    // the service without these locations.
    settleCoreQueue();
  }
  // Returns as soon as the first answer is in, so it does not rule out a second one. Tests that
  // need exactly one answer settle the platform and then check the count.
  bool runUntilAnswered(const ProviderAnswer& answer) {
    return platform.runMainUntil([&answer] { return answer.calls > 0; });
  }

  std::shared_ptr<HXLocationsProvider> provider;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(LocationsProviderTest, InvalidArgumentsAreAnsweredAtOnceWith101200) {
  struct Case {
    std::optional<std::string> solutionId;
    std::optional<std::string> language;
    const char* condition;
  };
  // The solution id is checked before the language, so "" with "eng" is reported as a fault of the
  // solution id. Absent and empty are told apart: the first fails "solutionId", the second
  // "solutionId.length".
  for (const auto& [solutionId, language, condition] : std::vector<Case>{
           {"key", "eng", "language.length == 2"},
           {"", "en", "solutionId.length"},
           {"", "eng", "solutionId.length"},
           {std::nullopt, "en", "solutionId"},
           {"key", std::nullopt, "language"},
       }) {
    ProviderAnswer answer;
    provider->getLocations(solutionId, language, answer.datasetCallback());
    // Nothing runs the main queue between the request and this check, so the callback must have
    // been called inside getLocations() itself.
    ASSERT_EQ(answer.calls, 1) << condition;
    EXPECT_FALSE(answer.dataset);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, HXErrorCode::InvalidParameter);
    const auto message = std::get<std::string>(answer.error->userInfo.at("msg"));
    // The closing " in " matters: "solutionId" is also the beginning of "solutionId.length", and
    // without it the search would accept the wrong condition.
    EXPECT_NE(message.find(std::string("not satisfying: ") + condition + " in "), std::string::npos)
        << message;
    EXPECT_NE(message.find("getLocations:language:completionHandler:"), std::string::npos) << message;
  }

  ProviderAnswer noLanguage;
  provider->getLocationsWithIds({"a"}, "key", std::nullopt, noLanguage.datasetCallback());
  ASSERT_EQ(noLanguage.calls, 1) << "answered, not dropped";
  EXPECT_EQ(noLanguage.error->code, HXErrorCode::InvalidParameter);

  ProviderAnswer noId;
  provider->getLocationWithId(std::nullopt, noId.locationCallback());
  ASSERT_EQ(noId.calls, 1);
  EXPECT_EQ(noId.error->code, HXErrorCode::InvalidParameter);
  // Refused requests reach their callback only; the delegate hears nothing of them.
  EXPECT_TRUE(delegate->heard.empty());
}

TEST_F(LocationsProviderTest, ASearchBeforeAnyKeyIsAnsweredAtOnceWithAnErrorSayingSo) {
  // Without a key no source can load, so a request that waited for one would never be answered.
  apiKey->clear();
  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery("library");
  ProviderAnswer answer;
  provider->getLocationsUsingQuery(query, answer.datasetCallback());
  ASSERT_EQ(answer.calls, 1) << "answered at once, not left waiting for a source that cannot load";
  EXPECT_FALSE(answer.dataset);
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->code, HXErrorCode::InvalidParameter);
  EXPECT_NE(std::get<std::string>(answer.error->userInfo.at("msg")).find("no API key"), std::string::npos);
  EXPECT_TRUE(platform.logContains("no API key"));
}

TEST_F(LocationsProviderTest, AllLocationsAndLocationsByIdReachTheCallbackThenTheDelegate) {
  serve({poi("a", "Alpha", 55.0, 12.0), poi("b", "Beta", 55.0, 12.001), poi("c", "Gamma", 55.0, 12.002)});

  ProviderAnswer all;
  provider->getLocationsWithCompletion(all.datasetCallback());
  ASSERT_TRUE(runUntilAnswered(all));
  EXPECT_EQ(all.ids(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(all.onMain);
  // The main queue is not run again after the callback's answer, so the delegate must have been
  // told by the time that wait returned.
  ASSERT_EQ(delegate->heard.size(), 1u);
  EXPECT_EQ(delegate->heard[0], all.dataset);

  ProviderAnswer someIds;
  // An id that no location has is left out without an error, and the others are still delivered.
  provider->getLocationsWithIds({"c", "a", "unknown"}, someIds.datasetCallback());
  ASSERT_TRUE(runUntilAnswered(someIds));
  EXPECT_EQ(someIds.ids(), (std::vector<std::string>{"a", "c"}));

  ProviderAnswer none;
  provider->getLocationsWithIds({}, none.datasetCallback());
  EXPECT_EQ(none.calls, 1) << "at once";
  EXPECT_TRUE(none.ids().empty());
  // All locations, some ids and the empty list: each of the three told the delegate, even the one
  // answered at once with nothing.
  EXPECT_EQ(delegate->heard.size(), 3u);

  ProviderAnswer known, unknown;
  provider->getLocationWithId("b", known.locationCallback());
  provider->getLocationWithId("nobody", unknown.locationCallback());
  ASSERT_TRUE(runUntilAnswered(known) && runUntilAnswered(unknown));
  ASSERT_TRUE(known.location);
  EXPECT_EQ(known.location->locationId(), "b");
  // An unknown id is no failure: the callback gets neither a location nor an error, so callers
  // must allow for both being absent.
  EXPECT_FALSE(unknown.location);
  EXPECT_FALSE(unknown.error);
}

TEST_F(LocationsProviderTest, DebouncedRequestsOfOneQueryAreSearchedOnceForTheLast) {
  serve({poi("a", "Alpha", 55.0, 12.0), poi("b", "Beta", 55.0, 12.001), poi("c", "Gamma", 55.0, 12.002)});
  // Changes the text on the same query object for each request, then settles so that the request
  // is in place before the test moves the clock. The lambda must return void because ASSERT_TRUE
  // leaves it with a plain return.
  const auto request = [&](const std::shared_ptr<HXLocationQuery>& query, const char* text,
                           ProviderAnswer& answer) {
    query->setQuery(text);
    provider->getLocationsUsingQuery(query, answer.datasetCallback());
    ASSERT_TRUE(platform.settle());
  };

  auto debounced = std::make_shared<HXLocationQuery>();
  // Mode 0 debounces. A new query has mode 1, which searches at once, as the second part of this
  // test relies on.
  debounced->setQueryMode(0);
  ProviderAnswer first, second, third;
  request(debounced, "Alpha", first);
  platform.advance(std::chrono::milliseconds(50));
  request(debounced, "Beta", second);
  platform.advance(std::chrono::milliseconds(50));
  request(debounced, "Gamma", third);
  // The requests came at 0, 50 and 100 ms, and the clock now stands at 250 ms. Counted from the
  // first two, the 200 ms are over, but only 150 ms have passed since the third, which started the
  // wait afresh.
  platform.advance(std::chrono::milliseconds(150));
  platform.drainMain();
  EXPECT_EQ(third.calls, 0) << "0.2 s have not passed since the last request";
  // Brings the clock to 300 ms, exactly 200 ms after the last request.
  platform.advance(std::chrono::milliseconds(50));
  ASSERT_TRUE(platform.runMainUntil([&] { return first.calls && second.calls && third.calls; }));
  // One search, the last request's, answers all three.
  EXPECT_EQ(third.ids(), std::vector<std::string>{"c"});
  // Compares pointers: the superseded callers are given the very data set of the last search, here
  // the one for "Gamma", and are not dropped.
  EXPECT_EQ(first.dataset, third.dataset);
  EXPECT_EQ(second.dataset, third.dataset);
  // Each accepted request raises the generation by one, so three requests leave it at 3.
  EXPECT_EQ(debounced->queryGeneration(), 3u);

  // At once: three searches.
  auto immediate = std::make_shared<HXLocationQuery>();
  ProviderAnswer one, two, three;
  request(immediate, "Alpha", one);
  request(immediate, "Beta", two);
  request(immediate, "Gamma", three);
  ASSERT_TRUE(platform.runMainUntil([&] { return one.calls && two.calls && three.calls; }));
  // Each search kept the text the query had when it was requested, although the same object was
  // given new texts afterwards.
  EXPECT_EQ(one.ids(), std::vector<std::string>{"a"});
  EXPECT_EQ(two.ids(), std::vector<std::string>{"b"});
  EXPECT_EQ(three.ids(), std::vector<std::string>{"c"});

  // Two query objects debounce apart.
  auto other = std::make_shared<HXLocationQuery>();
  other->setQueryMode(0);
  ProviderAnswer mine, theirs;
  // Both requests go through one provider within one delay. If the provider held a single timer
  // for all queries, "Beta" would supersede "Alpha" and both would get "b".
  request(debounced, "Alpha", mine);
  request(other, "Beta", theirs);
  platform.advance(HXLocationsProvider::kDebounceDelay);
  ASSERT_TRUE(platform.runMainUntil([&] { return mine.calls && theirs.calls; }));
  EXPECT_EQ(mine.ids(), std::vector<std::string>{"a"});
  EXPECT_EQ(theirs.ids(), std::vector<std::string>{"b"});
  EXPECT_EQ(mine.calls + theirs.calls, 2);
  EXPECT_TRUE(delegate->heard.empty()) << "query answers are not told to the delegate";
}

TEST_F(LocationsProviderTest, DebouncedRequestsOfOneQueryThroughTwoProvidersAreEachAnsweredOnce) {
  serve({poi("a", "Alpha", 55.0, 12.0), poi("b", "Beta", 55.0, 12.001)});
  // A second provider over the same service. Only the query object links the two requests, so
  // superseding has to work through the query and not through the provider.
  auto other = std::make_shared<HXLocationsProvider>(service);
  auto query = std::make_shared<HXLocationQuery>();
  query->setQueryMode(0);
  ProviderAnswer first, second;
  query->setQuery("Alpha");
  provider->getLocationsUsingQuery(query, first.datasetCallback());
  query->setQuery("Beta");
  other->getLocationsUsingQuery(query, second.datasetCallback());
  platform.advance(HXLocationsProvider::kDebounceDelay);
  ASSERT_TRUE(platform.runMainUntil([&] { return first.calls && second.calls; }));
  // Gives a second, unwanted answer time to arrive before the counts are checked. Each provider
  // could otherwise answer the shared requests again unnoticed.
  EXPECT_TRUE(platform.settle());
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.ids(), std::vector<std::string>{"b"});
  EXPECT_EQ(first.dataset, second.dataset) << "the newest request's search answers both";
}

TEST_F(LocationsProviderTest, ARequestForALanguageNotLoadedIsAnsweredWithAnErrorSayingSo) {
  serve({poi("a", "Alpha", 55.0, 12.0)});
  const auto expectNotLoaded = [](const ProviderAnswer& answer, const char* what) {
    ASSERT_EQ(answer.calls, 1) << what << ": at once";
    EXPECT_FALSE(answer.dataset) << what;
    ASSERT_TRUE(answer.error) << what;
    EXPECT_EQ(answer.error->code, HXErrorCode::LocationsNotLoaded) << what;
    const auto message = std::get<std::string>(answer.error->userInfo.at("msg"));
    EXPECT_NE(message.find("\"da\" are not loaded"), std::string::npos) << message;
  };
  ProviderAnswer all, byIds, byQuery;
  // "da" has two letters and so passes the argument check; it is refused only because the service
  // does not hold that language. The error code is therefore LocationsNotLoaded and not
  // InvalidParameter.
  provider->getLocations("key", "da", all.datasetCallback());
  expectNotLoaded(all, "all locations");
  provider->getLocationsWithIds({"a"}, "key", "da", byIds.datasetCallback());
  expectNotLoaded(byIds, "by ids");
  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery("Alpha");
  provider->getLocationsUsingQuery(query, "da", byQuery.datasetCallback());
  expectNotLoaded(byQuery, "by query");
  // The generation rises only for requests that go on to a search. If a refused one raised it, it
  // would supersede a debounced request still waiting on the same query.
  EXPECT_EQ(query->queryGeneration(), 0u) << "a request answered at once supersedes none";
  EXPECT_TRUE(delegate->heard.empty());

  // The held language, in any case, is searched.
  ProviderAnswer held;
  provider->getLocationsUsingQuery(query, "EN", held.datasetCallback());
  ASSERT_TRUE(runUntilAnswered(held));
  EXPECT_FALSE(held.error);
  EXPECT_EQ(held.ids(), std::vector<std::string>{"a"});
}

TEST_F(LocationsProviderTest, ARadiusMakesABoxWithCornersAboutSeventyMetresAwayInPlaceOfTheMapExtent) {
  const platform::LocationCoordinate centre{55.0, 12.0};
  // Headings are degrees clockwise from north: 0 is north, 45 north-east, 90 east and 225
  // south-west. The id also serves as the name.
  const auto at = [&](const char* id, double metres, double heading) {
    const auto spot = platform::geometryOffset(centre, metres, heading);
    return poi(id, id, spot.latitude, spot.longitude);
  };
  // A radius of 50 makes a box reaching 50 m to each side, with corners at 50 times the square
  // root of 2, about 70.7 m. So 69 m at 45 degrees is inside, about 48.8 m along each axis, and 72
  // m is outside at about 50.9 m. Due north the limit lies between 49 and 51 m. A circle of 50 m
  // would have lost both corner points.
  serve({at("corner-in", 69, 45), at("corner-out", 72, 45), at("south-west-in", 69, 225),
         at("north-in", 49, 0), at("north-out", 51, 0), at("far", 500, 90)});
  auto query = std::make_shared<HXLocationQuery>();
  query->setNear(std::make_shared<HXPoint>(centre.latitude, centre.longitude));
  query->setRadius(50);
  // An extent around "far" only.
  const auto far = platform::geometryOffset(centre, 500, 90);
  // The extent reaches 0.0001 degrees to each side, about 11 m north and south and 6 m east and
  // west at this latitude, so it holds "far" and none of the points near the centre.
  auto extent = std::make_shared<HXMapExtend>();
  extent->setNorth(far.latitude + 0.0001);
  extent->setSouth(far.latitude - 0.0001);
  extent->setEast(far.longitude + 0.0001);
  extent->setWest(far.longitude - 0.0001);
  query->setMapExtend(extent);

  ProviderAnswer inBox;
  provider->getLocationsUsingQuery(query, inBox.datasetCallback());
  ASSERT_TRUE(runUntilAnswered(inBox));
  // "far" is missing although the extent contains it: with a radius set, the box replaces the
  // extent and is not combined with it.
  EXPECT_EQ(inBox.ids(), (std::vector<std::string>{"corner-in", "north-in", "south-west-in"}));

  // Radius 0 switches the box off even though the near point is still set, and the extent applies
  // again.
  query->setRadius(0);
  ProviderAnswer inExtent;
  provider->getLocationsUsingQuery(query, inExtent.datasetCallback());
  ASSERT_TRUE(runUntilAnswered(inExtent));
  EXPECT_EQ(inExtent.ids(), std::vector<std::string>{"far"});
}

TEST_F(LocationsProviderTest, VenueBuildingAndTypePatternsNarrowTheResultsWithoutRegardToCase) {
  serve({poi("meeting-nex", "M1", 55.0, 12.0,
             {{"venue", "MolleaCampus"}, {"building", "NEX"}, {"type", "MeetingRoom"}}),
         poi("office-nex", "O1", 55.0, 12.001,
             {{"venue", "MolleaCampus"}, {"building", "NEX"}, {"type", "Office"}}),
         poi("office-lab", "O2", 55.0, 12.002,
             {{"venue", "MolleaCampus"}, {"building", "LAB"}, {"type", "Office"}}),
         poi("kiosk", "K", 55.0, 12.003, {{"venue", "Harbour"}, {"building", ""}, {"type", "Meeting"}})});
  struct Case {
    std::optional<std::string> venue;
    std::optional<std::string> building;
    std::optional<std::vector<std::string>> types;
    std::vector<std::string> expected;
  };
  // A pattern must match the whole value: "meeting" finds the type Meeting but not MeetingRoom,
  // which needs "MEETING*". "?" stands for exactly one character, so "n?x" finds NEX, while "?"
  // alone finds neither the three-letter buildings nor the kiosk's empty one. Several types must
  // all match: no location here is both Office and MeetingRoom, so that pair finds nothing. Venue,
  // building and type are combined in the same way, which leaves only "office-lab" in the last
  // case.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, std::nullopt, {"kiosk", "meeting-nex", "office-lab", "office-nex"}},
      {"mollea*", std::nullopt, std::nullopt, {"meeting-nex", "office-lab", "office-nex"}},
      {std::nullopt, "n?x", std::nullopt, {"meeting-nex", "office-nex"}},
      {std::nullopt, "?", std::nullopt, {}},
      {std::nullopt, std::nullopt, std::vector<std::string>{"MEETING*"}, {"kiosk", "meeting-nex"}},
      {std::nullopt, std::nullopt, std::vector<std::string>{"meeting"}, {"kiosk"}},
      {std::nullopt, std::nullopt, std::vector<std::string>{"Office", "MeetingRoom"}, {}},
      {"*campus", "lab", std::vector<std::string>{"office"}, {"office-lab"}},
  };
  for (const auto& [venue, building, types, expected] : cases) {
    // A default query: max 0 is no limit.
    auto query = std::make_shared<HXLocationQuery>();
    query->setVenue(venue);
    query->setBuilding(building);
    query->setTypes(types);
    // A new answer for each case, since the wait below ends at the first call counted and a reused
    // one would end it at once.
    ProviderAnswer answer;
    provider->getLocationsUsingQuery(query, answer.datasetCallback());
    ASSERT_TRUE(runUntilAnswered(answer));
    EXPECT_EQ(answer.ids(), expected) << venue.value_or("-") << " / " << building.value_or("-");
  }
}

TEST(LocationQuery, FromALinkNeedsATextABuildingOrAVenue) {
  struct Case {
    const char* url;
    bool made;
    std::optional<std::string> text;
    std::int32_t max;
    std::optional<double> floor;
  };
  // A floor alone makes no query. The max is 1 when it is missing, is no number ("many") or is 0,
  // while 25 is kept. Percent escapes are decoded to UTF-8 bytes. A floor may be negative or have
  // a fraction, but "2,5" with a comma leaves it unset.
  for (const auto& [url, made, text, max, floor] : std::vector<Case>{
           {"corvella://search?floor=2", false, std::nullopt, 0, std::nullopt},
           {"corvella://search?q=cafe", true, "cafe", 1, std::nullopt},
           {"corvella://search?q=caf%C3%A9&max=25", true, "caf\xc3\xa9", 25, std::nullopt},
           {"corvella://search?venue=v&max=many&floor=-1.5", true, std::nullopt, 1, -1.5},
           {"corvella://search?building=b&max=0&floor=2,5", true, std::nullopt, 1, std::nullopt},
           {"corvella://search", false, std::nullopt, 0, std::nullopt},
       }) {
    const auto query = HXLocationQuery::queryWithUrl(url);
    ASSERT_EQ(bool(query), made) << url;
    // Where no query is made, the text, max and floor of the case are placeholders and are not
    // compared.
    if (!query) continue;
    EXPECT_EQ(query->query(), text) << url;
    EXPECT_EQ(query->max(), max) << url;
    EXPECT_EQ(query->floor(), floor) << url;
  }
  // Another scheme and host on purpose: only the items after the question mark decide what is
  // read.
  const auto query = HXLocationQuery::queryWithUrl("x://s?building=NEX&venue=campus");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->building(), "NEX");
  EXPECT_EQ(query->venue(), "campus");
}

TEST(LocationQuery, DebugTextNamesTheItemsThatAreSet) {
  HXLocationQuery query;
  EXPECT_EQ(query.queryMode(), 1u);
  // A query made directly starts at 0, which means no limit, unlike one read from a link, where a
  // missing max becomes 1.
  EXPECT_EQ(query.max(), 0);
  query.setQuery("cafe");
  query.setFloor(2);
  query.setTypes(std::vector<std::string>{"Cafe", "Kitchen"});
  query.setMax(5);
  const std::string text = query.debugDescription();
  // rfind with position 0 can match only at the very start. The object's address follows and
  // differs from run to run, so it is not compared.
  EXPECT_EQ(text.rfind("<HXLocationQuery 0x", 0), 0u) << text;
  // The text searched for runs from the colon to the closing bracket, so it also shows that unset
  // items such as venue and building are left out. The last item has no comma, and floor 2 is
  // written without decimals.
  EXPECT_NE(text.find(":\n  query=cafe,\n  floor=2,\n  types=(Cafe, Kitchen),\n  max=5\n>"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace corvella::testing
