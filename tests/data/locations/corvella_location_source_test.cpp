// The SDK's own location source against the sample venue's loopback backend, with real
// files in a temporary data set and a recording observer: the status sequence, one update
// with the whole list, deletions before it, conditional downloads, offline reading, user
// roles and the tolerant reading of the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Public/data/LiveData/HXLiveUpdate.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "platform/dispatch/main_loop.h"
#include "platform/foundation/date_format.h"
#include "tests/data/providers/provider_test_fixture.h"
#include "tests/support/sample_venue_backend.h"

namespace corvella::testing {
namespace {

using Json = nlohmann::json;

// Records every call, and calls back into the source from each one (which must not
// deadlock).
class RecordingObserver : public HXLocationsObserver, public HeardEvents {
 public:
  void onLocationsUpdate(const std::vector<std::shared_ptr<HXLocation>>& locations,
                         const std::shared_ptr<HXLocationSource>& source) override {
    // The source is called before this observer takes its own lock, so the two locks are not held
    // together here and a deadlock can come only from the source.
    source->status();
    {
      // lastUpdate() may read the list from another thread while an update is being told, so the
      // copy is made under the lock.
      std::lock_guard lock(mutex_);
      lastUpdate_ = locations;
    }
    // Only the size goes into the event text, which lets a test compare a whole sequence as plain
    // strings. A test that needs the locations themselves reads them through lastUpdate().
    add("update " + std::to_string(locations.size()));
  }
  void onLocationsDelete(const std::vector<std::string>& ids,
                         const std::shared_ptr<HXLocationSource>& source) override {
    source->getLocations();
    // The ids are sorted in a copy so that the text does not depend on the order in which the
    // source names them: "b" and "a" give "delete a b".
    auto sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    std::string text = "delete";
    for (const auto& id : sorted) text += " " + id;
    add(text);
  }
  void onStatusChange(HXLocationSourceStatus status,
                      const std::shared_ptr<HXLocationSource>& source) override {
    source->getLocations();
    // The status is written as its number. In the expected sequences 2 is synchronising, 1 is
    // failed and 0 is ready.
    add("status " + std::to_string(status));
  }
  std::vector<std::shared_ptr<HXLocation>> lastUpdate() const {
    std::lock_guard lock(mutex_);
    return lastUpdate_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<HXLocation>> lastUpdate_;
};

using Events = std::vector<std::string>;

// Gives each test its own loopback backend, source and recording observer. Most tests call
// synchronize() and then compare observer->take() with the expected texts. take() also empties the
// record, so calling it after a first synchronisation drops that part of the sequence.
class CorvellaLocationSourceTest : public ProviderTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the lines below change the api and state objects and
    // the services that this fixture inherits.
    ProviderTest::SetUp();
    api->setCurrentBaseUrl(backend.baseUrl());
    state->apiKey = backend.apiKey();
    // These hooks only count their calls. The user role tests wait on subscriptionUpdates to learn
    // that a synchronisation started by setUserRoles() has come to its end, and check
    // invalidations for whether the roles counted as changed.
    installServices([this](HXServices& services) {
      services.liveData.invalidateSubscriptionState = [this] { invalidations++; };
      services.liveData.updateSubscriptions = [this] { subscriptionUpdates++; };
    });
    source->addLocationsObserver(observer);
    // The expected numbers are taken from what the backend serves, so a change to the sample venue
    // does not need new constants in the tests.
    const auto sample = Json::parse(*backend.content(locationsUrl()));
    sampleCount = sample.size();
    for (const auto& feature : sample) sampleIds.push_back(feature["id"]);
  }

  std::string locationsUrl(const std::string& language = "en") const {
    return backend.syncUrl("locations", language);
  }
  // The venue, building and floor locations the sample adds to its list.
  std::size_t structureCount() const {
    // A venue counts one, and a building counts one plus one for each of its floors. One venue and
    // two buildings with three floors and one floor would give 1 + (1 + 3) + (1 + 1) = 7.
    std::size_t count = Json::parse(*backend.content(backend.syncUrl("venues", "en"))).size();
    for (const auto& building : Json::parse(*backend.content(backend.syncUrl("buildings", "en"))))
      count += 1 + building["floors"].size();
    return count;
  }
  // Serves `features` as the location list, newer than anything before.
  void serveLocations(const Json& features) {
    // The time moves on by an hour at each call, so a test that serves two lists, one after the
    // other, still has the second newer than the first.
    contentTime += std::chrono::hours(1);
    backend.changeContent("/sync/locations", features.dump(), contentTime);
  }

  // Runs one synchronisation to its completion and returns its error, so an empty result means
  // success and EXPECT_FALSE(synchronize()) expects no error. Pass settle as false when another
  // synchronisation is still held at the backend, as that one must stay unfinished while the test
  // looks at the state in between.
  std::optional<HXError> synchronize(bool localOnly = false, bool settle = true) {
    // The completion owns its state through shared pointers captured by value. If the wait below
    // gives up, a completion that comes late still writes to live memory and not to this
    // function's ended stack frame.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<std::optional<HXError>>();
    auto mutex = std::make_shared<std::mutex>();
    source->synchronizeContent(localOnly, [=](std::optional<HXError> error) {
      std::lock_guard lock(*mutex);
      *result = error;
      // The flag is set after the error is stored, so whoever sees it set can count on the result
      // being there.
      done->store(true);
    });
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(platform.runMainUntil([&] { return done->load(); }));
    if (settle) {
      EXPECT_TRUE(platform.settle());
    }
    std::lock_guard lock(*mutex);
    return *result;
  }

  // The backend must stay declared before contentTime, whose initialiser reads from it: members
  // are initialised in the order of their declaration.
  SampleVenueBackend backend;
  std::shared_ptr<HXCorvellaLocationSource> source = HXCorvellaLocationSource::create();
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  // The counters are atomic so that the hooks may run on another thread than the test that polls
  // them.
  std::atomic<int> invalidations{0};
  std::atomic<int> subscriptionUpdates{0};
  std::size_t sampleCount = 0;
  std::vector<std::string> sampleIds;
  // Starts at the time of the backend's own content, so the first list given to serveLocations()
  // is already an hour newer than the sample.
  std::chrono::sys_seconds contentTime = backend.contentTime();
};

TEST_F(CorvellaLocationSourceTest, FirstSynchronisationServesTheListWithVenuesBuildingsAndFloors) {
  EXPECT_EQ(source->status(), HXLocationSourceStatusNotInitialised);
  EXPECT_TRUE(source->getLocations().empty());
  EXPECT_EQ(source->sourceId(), 888888);

  EXPECT_FALSE(synchronize());
  const std::size_t total = sampleCount + structureCount();
  // There is one update for everything, and it comes before the ready status. An application that
  // waits for "ready" has therefore already been given the locations.
  EXPECT_EQ(observer->take(), (Events{"status 2", "update " + std::to_string(total), "status 0"}));
  EXPECT_FALSE(observer->offMain());
  EXPECT_EQ(source->getLocations().size(), total);
  EXPECT_EQ(source->ongoingSynchronizations(), 0);

  const auto locations = observer->lastUpdate();
  // The list's own locations first, then the venue, then buildings and floors in the venue.
  EXPECT_EQ(locations.front()->locationId(), sampleIds.front());
  // The list's own locations fill the indexes 0 to sampleCount - 1, so this is the first one made
  // from the venue structure. With 40 locations in the list it would be index 40.
  const auto& venue = locations[sampleCount];
  EXPECT_EQ(venue->baseType(), HXLocationBaseTypeVenue);
  for (std::size_t i = sampleCount + 1; i < total; ++i)
    EXPECT_EQ(locations[i]->venue(), "molleacampus") << locations[i]->name();
  // Locations of a type with restrictions and none of their own take the type's.
  std::size_t restricted = 0;
  // The counter keeps this check from passing for nothing: without a single TechnicalRoom in the
  // sample, the loop would compare nothing and the test would still look fine.
  for (const auto& location : locations) {
    if (location->type() != "TechnicalRoom") continue;
    ++restricted;
    ASSERT_TRUE(location->restrictions());
    EXPECT_EQ(*location->restrictions(), std::vector<Json>{"4f6e2c1a9b8d4e7f"});
  }
  EXPECT_GT(restricted, 0u);
  // The download also leaves the list stored, which is what makes the solution count as available
  // offline afterwards.
  EXPECT_TRUE(HXCorvellaLocationSource::isOfflineDataAvailableForSolutionId(backend.apiKey(), "en"));
}

TEST_F(CorvellaLocationSourceTest, ALaterListTellsTheMissingIdsBeforeTheUpdate) {
  ASSERT_FALSE(synchronize());
  observer->take();
  auto features = Json::parse(*backend.content(locationsUrl()));
  // Both ids are copied out before the erasing, which destroys the elements they come from.
  const std::string first = features[0]["id"], last = features.back()["id"];
  features.erase(features.begin());
  // end() is asked for again after the first erase, because erasing from the array invalidates the
  // iterators taken before it.
  features.erase(features.end() - 1);
  serveLocations(features);

  EXPECT_FALSE(synchronize());
  // The observer sorts the ids before it writes them, so the expected text puts the two in string
  // order, whichever of them stood first in the list.
  const std::string expectedDelete = "delete " + std::min(first, last) + " " + std::max(first, last);
  // The update carries all the locations that remain and not just the difference. With 40 in the
  // sample and 7 from the structure it would be 40 - 2 + 7 = 45.
  EXPECT_EQ(observer->take(),
            (Events{"status 2", expectedDelete,
                    "update " + std::to_string(sampleCount - 2 + structureCount()), "status 0"}));
}

TEST_F(CorvellaLocationSourceTest, AnUnchangedListForTheSameQueryTellsNoLocations) {
  ASSERT_FALSE(synchronize());
  observer->take();
  EXPECT_FALSE(synchronize());
  // The second request is answered with 304, that is without a list. The source keeps what it has,
  // and the observer hears the two status changes with no update between them.
  EXPECT_EQ(backend.answerCount(locationsUrl(), 304), 1u);
  EXPECT_EQ(observer->take(), (Events{"status 2", "status 0"}));
}

TEST_F(CorvellaLocationSourceTest, OfflineWithNothingStoredFailsAndKeepsTheList) {
  ASSERT_FALSE(synchronize());
  const std::size_t applied = source->getLocations().size();
  observer->take();
  // The first synchronisation stored its list. With that file gone and no resources put in place,
  // the offline reading has nowhere to find one.
  std::filesystem::remove(*HXDataSetPaths::pathForCachingUrl(locationsUrl(), backend.apiKey()));
  state->offline = true;

  const auto error = synchronize();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, HXErrorCode::OfflineNothingCached);
  EXPECT_EQ(source->status(), HXLocationSourceStatusFailed);
  EXPECT_EQ(observer->take(), (Events{"status 2", "status 1"}));
  // A failed synchronisation changes the status but leaves the locations applied earlier in place.
  EXPECT_EQ(source->getLocations().size(), applied);
  // The one request is that of the first synchronisation; the offline one sends none.
  EXPECT_EQ(backend.requestCount("/sync/locations"), 1u);
}

TEST_F(CorvellaLocationSourceTest, AnEmptyStoredListFindsNothingInPlaceOfTheResources) {
  state->offline = true;
  // The resources hold complete content for the four endpoints, under names such as
  // "cr_sync_venues_en.json". A failure below can then come only from the empty stored file, not
  // from missing resources.
  for (const char* endpoint : {"locations", "venues", "buildings", "solutions"})
    storeInResources(backend.apiKey(), std::string("cr_sync_") + endpoint + "_en.json",
                     *backend.content(backend.syncUrl(endpoint, "en")));
  // A stored file counts as found even when it is empty, so the search ends there and does not go
  // on to the resources.
  storeInDataSet(locationsUrl(), backend.apiKey(), "");

  const auto error = synchronize();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, HXErrorCode::OfflineNothingCached);
  EXPECT_TRUE(source->getLocations().empty());
}

// Blocks the thread that tells it the first "synchronising" until released (10 s at
// most), so that what other threads do meanwhile happens between that change and its
// report.
class HoldingObserver : public HXLocationsObserver {
 public:
  void onLocationsUpdate(const std::vector<std::shared_ptr<HXLocation>>&,
                         const std::shared_ptr<HXLocationSource>&) override {}
  void onLocationsDelete(const std::vector<std::string>&, const std::shared_ptr<HXLocationSource>&) override {
  }
  void onStatusChange(HXLocationSourceStatus status, const std::shared_ptr<HXLocationSource>&) override {
    std::unique_lock lock(mutex_);
    // Just one report is held. Other statuses, and any later "synchronising", pass straight
    // through.
    if (status != HXLocationSourceStatusSynchronising || held_) return;
    held_ = true;
    // One condition variable serves both directions, the test waiting for held_ and this thread
    // waiting for release_, so both notifications wake all waiters and the predicates sort them
    // out.
    condition_.notify_all();
    // Waiting gives up the mutex, which lets waitUntilHeld() and release() in. The predicate also
    // covers a release that came before the wait, and the time limit ends a test that would
    // otherwise hang.
    condition_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
  }
  // Returns false when no "synchronising" was told within ten seconds.
  bool waitUntilHeld() {
    std::unique_lock lock(mutex_);
    return condition_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    release_ = true;
    condition_.notify_all();
  }

 private:
  std::mutex mutex_;
  bool held_ = false;
  std::condition_variable condition_;
  bool release_ = false;
};

TEST_F(CorvellaLocationSourceTest, StatusChangesAreToldInTheOrderTheyHappen) {
  // A synchronisation whose answer will not read (it fails when let through), and one that
  // fails at once offline: the status is 1 while the first still runs.
  serveLocations(Json{{"not", "a list"}});
  auto gate = std::make_shared<LoopbackGate>();
  backend.holdOn("/sync/locations", gate);
  std::atomic<bool> firstEnded{false}, thirdEnded{false};
  source->synchronizeContentWithCompletion([&](std::optional<HXError>) { firstEnded = true; });
  // The first request must have reached the backend before the test goes offline. Otherwise the
  // first synchronisation could read stored content too and would not be left hanging at the gate.
  ASSERT_TRUE(backend.waitForRequests("/sync/locations", 1));
  state->offline = true;
  // This must not settle, because the first synchronisation is still held and has to stay so.
  ASSERT_TRUE(synchronize(false, false));
  ASSERT_EQ(source->status(), HXLocationSourceStatusFailed);
  observer->take();

  // A third starts on another thread and is held while it tells "synchronising"; the
  // first fails meanwhile.
  auto holding = std::make_shared<HoldingObserver>();
  // Taking the recorder out and adding it again puts it behind the holding observer. In front of
  // it, the recorder would note "status 2" before the hold, and the test would no longer catch a
  // "status 1" that overtakes it.
  source->removeLocationsObserver(observer);
  source->addLocationsObserver(holding);
  source->addLocationsObserver(observer);
  // The start gets a thread of its own because the holding observer blocks the thread that tells
  // it. The test's thread must stay free to open the gate and run the main queue.
  std::thread starter(
      [&] { source->synchronizeContent(false, [&](std::optional<HXError>) { thirdEnded = true; }); });
  // From here to the join the checks are EXPECT: an ASSERT would leave the test with the thread
  // still joinable, and destroying such a std::thread ends the process.
  EXPECT_TRUE(holding->waitUntilHeld());
  gate->open();
  EXPECT_TRUE(platform.runMainUntil([&] { return firstEnded.load(); }));
  holding->release();
  starter.join();
  // Both completions write to local variables of this test, so it has to wait for them before it
  // returns.
  EXPECT_TRUE(platform.runMainUntil([&] { return thirdEnded.load(); }));
  EXPECT_TRUE(platform.settle());
  EXPECT_EQ(source->status(), HXLocationSourceStatusFailed);
  // The first synchronisation's failure takes the status from 2 to 1 while the 2 is still being
  // told, and the recorder must hear them in that order. The third then fails with the status
  // already at 1, which is no change and adds no second "status 1".
  EXPECT_EQ(observer->take(), (Events{"status 2", "status 1"})) << "the last status told is the source's";
}

TEST_F(CorvellaLocationSourceTest, OfflineReadsTheApplicationsResources) {
  state->offline = true;
  for (const char* endpoint : {"locations", "venues", "buildings", "solutions"})
    storeInResources(backend.apiKey(), std::string("cr_sync_") + endpoint + "_en.json",
                     *backend.content(backend.syncUrl(endpoint, "en")));
  EXPECT_FALSE(synchronize());
  EXPECT_EQ(source->getLocations().size(), sampleCount + structureCount());
  // No request went out, so the locations came from the resources alone.
  EXPECT_EQ(backend.requestCount("/sync/locations"), 0u);
}

TEST_F(CorvellaLocationSourceTest, WithoutAnApiKeyTheSynchronisationFails) {
  state->apiKey.clear();
  const auto error = synchronize();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, HXErrorCode::InvalidParameter);
  EXPECT_EQ(source->status(), HXLocationSourceStatusFailed);
  // The count of running synchronisations must come back to zero on this early failure too.
  EXPECT_EQ(source->ongoingSynchronizations(), 0);
  EXPECT_EQ(observer->take(), (Events{"status 2", "status 1"}));
}

TEST_F(CorvellaLocationSourceTest, OneUnreadableLocationDoesNotLoseTheOthers) {
  auto features = Json::parse(*backend.content(locationsUrl()));
  // Only this feature loses its geometry. The rest of the list stays readable, so the
  // synchronisation is expected to succeed with one location fewer.
  features[3]["geometry"] = "not a geometry";
  serveLocations(features);
  EXPECT_FALSE(synchronize());
  EXPECT_EQ(source->getLocations().size(), sampleCount - 1 + structureCount());
  // The number in the message is the feature's position in the list, counted from zero.
  EXPECT_TRUE(platform.logContains("Location 3 of the location list was left out"));

  // An object without a "list" member is no list at all, unlike a list with a bad entry. The whole
  // synchronisation fails, and the locations of the previous one stay.
  serveLocations(Json{{"not", "a list"}});
  const auto error = synchronize();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, HXErrorCode::LocationsNotLoaded);
  EXPECT_EQ(source->getLocations().size(), sampleCount - 1 + structureCount());
}

TEST(LocationListReading, KeepsEveryReadableLocationOfEitherForm) {
  TestPlatform platform;
  const std::string point = R"({"id": "p", "geometry": {"type": "Point", "coordinates": [12.5, 55.6]},
                                "properties": {"name": "P"}})";
  // The brackets are balanced, so the depth is the one thing that can make this text unreadable.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  struct Case {
    std::string text;
    std::optional<std::size_t> count;  // none: no list at all
  };
  // A list may be a plain array or an object with the array under "list". Entries that cannot be
  // read are passed over: the third case has five entries, of which the two points count. An empty
  // array is a list with nothing in it, so it gives a dataset of size 0 and not null.
  const Case cases[] = {
      {"[" + point + "," + point + "]", 2},
      {R"({"list": [)" + point + R"(, 5]})", 1},
      {"[" + point + R"(, "text", [1], {"geometry": "x"}, )" + point + "]", 2},
      {"[]", 0},
      {"[" + point + ",", std::nullopt},  // cut short
      {"[" + deep + "]", std::nullopt},   // nested past the bound
      {R"({"other": []})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) {
    auto dataset = HXCorvellaLocationSource::readLocationDataset(c.text);
    // The text is cut to 80 characters in the message because the deeply nested case is more than
    // 1200 characters long.
    ASSERT_EQ(dataset != nullptr, c.count.has_value()) << c.text.substr(0, 80);
    if (dataset) {
      EXPECT_EQ(dataset->list()->size(), *c.count) << c.text.substr(0, 80);
    }
  }
}

// The list is read feature by feature from the parser's events, and a location takes its
// feature's properties and rings over: each location must come out as one read from the
// whole parsed feature.
TEST(LocationListReading, ReadsEachFeatureAsFromTheParsedFeature) {
  TestPlatform platform;
  // The first feature gathers what an event reader can easily get wrong: a polygon with a hole,
  // empty arrays and objects at several depths, a key that appears twice, where the parsed object
  // keeps the later value [2], and 18446744073709551615, the largest unsigned 64-bit number, which
  // does not fit a signed one.
  const std::string features[] = {
      R"({"id": "room", "type": "Feature",
          "geometry": {"type": "Polygon", "bbox": [0, 0, 1, 1],
                       "coordinates": [[[12.5, 55.6], [12.6, 55.6], [12.6, 55.7], [12.5, 55.6]],
                                       [[12.52, 55.62], [12.53, 55.62], [12.53, 55.63], [12.52, 55.62]]]},
          "properties": {"name": "Room \u00e6", "floor": 2, "anchor": {"type": "Point", "coordinates": [12.55, 55.65]},
                         "aliases": ["a", "b"], "categories": {"food": "Food"}, "fields": {},
                         "nested": [[], {}, [[1, 2.5, -3], [true, null]], [{"k": [{"deep": []}]}]],
                         "repeated": 1, "repeated": [2], "big": 18446744073709551615}})",
      R"({"id": 7, "geometry": {"type": "Point", "coordinates": [12.5, 55.6, 1]},
          "properties": {"name": "Point", "empty": []}})",
      R"({"id": "line", "geometry": {"type": "LineString", "coordinates": [[1, 2], [3, 4]]},
          "properties": {"name": "Line"}})",
  };
  std::string list = "[";
  // The list starts as "[", so its size is 1 for the first feature alone and a comma goes before
  // the others.
  for (const auto& feature : features) list += (list.size() > 1 ? "," : "") + feature;
  list += "]";

  auto dataset = HXCorvellaLocationSource::readLocationDataset(list);
  ASSERT_TRUE(dataset);
  ASSERT_EQ(dataset->list()->size(), std::size(features));
  for (std::size_t i = 0; i < std::size(features); ++i) {
    SCOPED_TRACE(i);
    const auto parsed = Json::parse(features[i]);
    const auto expected = HXLocation::fromJson(parsed);
    ASSERT_TRUE(expected);
    const auto& read = dataset->list()->at(i);
    EXPECT_EQ(read->locationId(), expected->locationId());
    EXPECT_EQ(read->name(), expected->name());
    // The properties are compared with the parsed text as well as with the other location. An
    // error shared by both ways of reading would not show in the second comparison.
    EXPECT_EQ(read->properties(), std::optional<Json>(parsed["properties"]));
    EXPECT_EQ(read->properties(), expected->properties());
    // Of the three features only the first has a polygon. Both readings must agree on that before
    // the block below uses the two pointers.
    ASSERT_EQ(read->hx_polygon() != nullptr, expected->hx_polygon() != nullptr);
    if (read->hx_polygon()) {
      EXPECT_EQ(read->hx_polygon()->coordinates(), parsed["geometry"]["coordinates"]);
      EXPECT_EQ(read->hx_polygon()->bbox(), expected->hx_polygon()->bbox());
      EXPECT_EQ(read->area(), expected->area());
    }
    ASSERT_TRUE(read->geometry());
    EXPECT_EQ(read->geometry()->coordinates(), expected->geometry()->coordinates());
  }
}

// A list's locations share their memory in blocks: the few an application keeps stay whole
// and usable after the list and the others are gone.
TEST(LocationListReading, LocationsKeptFromAListOutliveIt) {
  TestPlatform platform;
  std::string list = "[";
  for (int i = 0; i < 500; ++i) {
    list += (i ? "," : "") + std::string(R"({"id": "l)") + std::to_string(i) +
            R"(", "geometry": {"type": "Point", "coordinates": [12.5, 55.6]}, "properties": {"name": "N)" +
            std::to_string(i) + R"("}})";
  }
  list += "]";
  std::vector<std::shared_ptr<HXLocation>> kept;
  {
    auto dataset = HXCorvellaLocationSource::readLocationDataset(list);
    ASSERT_TRUE(dataset);
    ASSERT_EQ(dataset->list()->size(), 500u);
    // Steps of 123 through 500 locations keep the five at 0, 123, 246, 369 and 492, spread over
    // the list so that they are not all neighbours in memory.
    for (std::size_t i = 0; i < 500; i += 123) kept.push_back(dataset->list()->at(i));
  }
  // The dataset went out of scope above, so the kept pointers are now all that holds these
  // locations. The index k leads back to the original one: k = 2 is "l246".
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const auto& location = kept[k];
    EXPECT_EQ(location->locationId(), "l" + std::to_string(k * 123));
    EXPECT_EQ(location->name(), "N" + std::to_string(k * 123));
    // Writing and copying go further than reading, as they show that the location can still be
    // changed after its list is gone.
    location->setName("renamed");
    EXPECT_EQ(location->copy()->name(), "renamed");
  }
}

TEST_F(CorvellaLocationSourceTest, NewUserRolesFetchTheirOwnListAndRemoveOtherRoleLists) {
  ASSERT_FALSE(synchronize());
  // The path is taken now, while no roles are set, because the test later checks that this very
  // file has been removed.
  const auto noRolesFile = *HXDataSetPaths::pathForCachingUrl(locationsUrl(), backend.apiKey());
  ASSERT_TRUE(std::filesystem::exists(noRolesFile));
  // Stored lists of another language: the one of the roles set below stays, the one
  // without roles goes.
  const std::string roleIds = "&appUserRoleIds=staff,guest";
  const auto danish = storeInDataSet(locationsUrl("da"), backend.apiKey(), "[]");
  const auto danishOfRoles = storeInDataSet(locationsUrl("da") + roleIds, backend.apiKey(), "[]");
  // Both files get the same endpoint, so they differ in their URL alone, and the roles in it
  // decide which one is kept.
  for (const auto& file : {danish, danishOfRoles}) xattr_setApiEndpoint(file, "/sync/locations");
  observer->take();

  const auto staff = std::make_shared<HXUserRole>("staff", "Staff");
  const auto guest = std::make_shared<HXUserRole>("guest", "Guest");
  // The repeated role is dropped and the order of first appearance kept, so staff, guest, staff
  // becomes "staff,guest".
  source->setUserRoles(HXCorvellaLocationSource::UserRoles{staff, guest, staff});
  EXPECT_EQ(HXCorvellaLocationSource::userRolesString(source->userRoles()), "staff,guest");
  // setUserRoles() starts the synchronisation by itself, so there is no completion to wait for
  // here and the subscription hook serves as the sign that it is done.
  ASSERT_TRUE(platform.runMainUntil([&] { return subscriptionUpdates.load() == 1; }));
  EXPECT_TRUE(platform.settle());
  const std::string rolesUrl = locationsUrl() + roleIds;
  EXPECT_EQ(source->url(), rolesUrl);
  EXPECT_EQ(backend.requestCount(rolesUrl), 1u);
  EXPECT_EQ(invalidations.load(), 1);
  EXPECT_FALSE(std::filesystem::exists(noRolesFile));
  EXPECT_FALSE(std::filesystem::exists(danish));
  EXPECT_TRUE(std::filesystem::exists(danishOfRoles));
  EXPECT_TRUE(std::filesystem::exists(*HXDataSetPaths::pathForCachingUrl(rolesUrl, backend.apiKey())));
  // The backend serves the same ids for the new query, so no deletions are told before the update.
  EXPECT_EQ(observer->take(),
            (Events{"status 2", "update " + std::to_string(sampleCount + structureCount()), "status 0"}));

  // The same roles in the same order change nothing; another order is another query.
  source->setUserRoles(HXCorvellaLocationSource::UserRoles{staff, guest});
  // Nothing is expected to happen, so there is no counter to wait for. The platform is left to
  // finish its work before the silence is checked.
  EXPECT_TRUE(platform.settle());
  EXPECT_TRUE(observer->take().empty());
  EXPECT_EQ(invalidations.load(), 1);
  source->setUserRoles(HXCorvellaLocationSource::UserRoles{guest, staff});
  ASSERT_TRUE(platform.runMainUntil([&] { return subscriptionUpdates.load() == 2; }));
  EXPECT_EQ(backend.requestCount(locationsUrl() + "&appUserRoleIds=guest,staff"), 1u);
  // No roles after some: a synchronisation without roles.
  source->setUserRoles(std::nullopt);
  ASSERT_TRUE(platform.runMainUntil([&] { return subscriptionUpdates.load() == 3; }));
  EXPECT_EQ(source->url(), locationsUrl());
  // One of the two requests is from the first synchronisation, the other from this return to no
  // roles.
  EXPECT_EQ(backend.requestCount(locationsUrl()), 2u);
}

TEST_F(CorvellaLocationSourceTest, AListFetchedForRolesThatChangedMeanwhileIsNotApplied) {
  auto gate = std::make_shared<LoopbackGate>();
  backend.holdOn("/sync/locations", gate);
  auto firstDone = std::make_shared<std::atomic<bool>>(false);
  auto firstError = std::make_shared<std::optional<HXError>>();
  source->synchronizeContentWithCompletion([=](std::optional<HXError> error) {
    *firstError = error;
    firstDone->store(true);
  });
  // The first request has to be out before the roles change, so that its answer belongs to the
  // query without roles.
  ASSERT_TRUE(backend.waitForRequests("/sync/locations", 1));
  source->setUserRoles(HXCorvellaLocationSource::UserRoles{std::make_shared<HXUserRole>("staff", "Staff")});
  // The change of roles starts a second synchronisation at once, without waiting for the first,
  // which is still held.
  ASSERT_TRUE(backend.waitForRequests("/sync/locations", 2));
  gate->open();
  ASSERT_TRUE(platform.runMainUntil([&] { return firstDone->load() && subscriptionUpdates.load() == 1; }));
  EXPECT_TRUE(platform.settle());
  EXPECT_FALSE(*firstError) << "a stale list ends its synchronisation without error";
  // The second synchronisation starts while the status is already "synchronising", which is no
  // change, so "status 2" is told once for the two of them.
  EXPECT_EQ(observer->take(),
            (Events{"status 2", "update " + std::to_string(sampleCount + structureCount()), "status 0"}))
      << "only the list of the current roles is applied";
  EXPECT_EQ(source->ongoingSynchronizations(), 0);
}

TEST_F(CorvellaLocationSourceTest, OfflineAvailabilityIgnoresTheResourcesWhenRolesAreSet) {
  const std::string id = backend.apiKey();
  EXPECT_FALSE(HXCorvellaLocationSource::isOfflineDataAvailableForSolutionId(id, "en"));
  storeInResources(id, "cr_sync_locations_en.json", "[]");
  EXPECT_TRUE(HXCorvellaLocationSource::isOfflineDataAvailableForSolutionId(id, "en"));
  installServices([](HXServices& services) {
    services.entryClass.userRoles = [] {
      return HXCorvellaLocationSource::UserRoles{std::make_shared<HXUserRole>("staff", "Staff")};
    };
  });
  // A resource file is named by endpoint and language, with no place for roles, so it cannot stand
  // for the list of a certain role.
  EXPECT_FALSE(HXCorvellaLocationSource::isOfflineDataAvailableForSolutionId(id, "en"));
  // The list counts once it is stored under the URL that names the role.
  storeInDataSet(locationsUrl() + "&appUserRoleIds=staff", id, "[]");
  EXPECT_TRUE(HXCorvellaLocationSource::isOfflineDataAvailableForSolutionId(id, "en"));
}

TEST_F(CorvellaLocationSourceTest, ObserversAndStatusChanges) {
  source->setInternalStatus(HXLocationSourceStatusNotInitialised);
  EXPECT_TRUE(observer->take().empty()) << "an equal status tells no one";
  // Adding does not look for an entry that is already there, so this observer is told twice of
  // each change until it is removed.
  source->addLocationsObserver(observer);  // now held twice
  source->setInternalStatus(HXLocationSourceStatusReady);
  EXPECT_EQ(observer->take(), (Events{"status 0", "status 0"}));
  source->removeLocationsObserver(observer);
  source->setInternalStatus(HXLocationSourceStatusFailed);
  EXPECT_TRUE(observer->take().empty()) << "both entries are gone";

  auto gone = std::make_shared<RecordingObserver>();
  source->addLocationsObserver(gone);
  gone.reset();
  source->setInternalStatus(HXLocationSourceStatusReady);  // an observer that went is skipped
}

TEST_F(CorvellaLocationSourceTest, AFailedSynchronisationShowsAtOnceAndALaterSuccessEndsIt) {
  auto gate = std::make_shared<LoopbackGate>();
  backend.holdOn("/sync/locations", gate);
  auto firstDone = std::make_shared<std::atomic<bool>>(false);
  source->synchronizeContentWithCompletion([firstDone](std::optional<HXError>) { firstDone->store(true); });
  ASSERT_TRUE(backend.waitForRequests("/sync/locations", 1));
  state->offline = true;  // the second reads stored content only, and finds none
  auto secondError = synchronize(false, false);
  ASSERT_TRUE(secondError);
  EXPECT_EQ(source->status(), HXLocationSourceStatusFailed);
  // The second synchronisation has failed and is no longer counted; the one left is the first,
  // held at the gate.
  EXPECT_EQ(source->ongoingSynchronizations(), 1);
  state->offline = false;
  gate->open();
  ASSERT_TRUE(platform.runMainUntil([&] { return firstDone->load(); }));
  EXPECT_EQ(source->status(), HXLocationSourceStatusReady);
  // The second start finds the status already at 2 and tells nothing. Its failure then shows as 1
  // at once, and the first one's success takes the status from 1 to 0 after the update.
  EXPECT_EQ(observer->take(),
            (Events{"status 2", "status 1", "update " + std::to_string(sampleCount + structureCount()),
                    "status 0"}));
}

TEST_F(CorvellaLocationSourceTest, LiveUpdatesGoOutAtFiftyOrAfterHalfASecond) {
  // The indexes outlive a single test, so they are emptied here and again at the end, to keep
  // these locations out of other tests.
  HXLocationSourceIndex::clearAll();
  int sent = 0;
  // Each update is a second newer than the one before.
  auto liveUpdate = [&](const std::string& item) {
    // The counter is both the reported value and the age of the update, so the newest update for
    // an item also carries the highest number.
    ++sent;
    const auto time = platform::ManualClock::defaultStart() + std::chrono::seconds(sent);
    return HXLiveUpdate::liveUpdateWithDictionary(
        {{"id", item}, {"timestamp", platform::iso8601String(time)}, {"properties", {{"count", sent}}}},
        "0123456789abcdef01234567/v1/+/+/+/+/count");
  };
  auto index = HXLocationSourceIndex::current();
  ASSERT_TRUE(index);
  std::map<std::string, std::shared_ptr<HXLocation>> locations;
  for (const std::string id : {"desk", "closed", "off"}) {
    auto location = std::make_shared<HXLocation>();
    location->setLocationId(id);
    if (id == "closed") location->setActiveTo(1000.0);  // long over
    if (id == "off") location->hx_setGeoDataStatus(HXGeometryProperties::kGeoDataStatusSearchable);
    // Live updates find their locations through the index. The source has none of its own here, as
    // the empty list at the end confirms.
    index->setLocationForCRLocationId(index->intIdforStringId(id), location);
    locations[id] = location;
  }
  const auto knownIds = index->locationIdMap().size();

  source->notifyLiveUpdate(liveUpdate("desk"));  // the first batch goes at once
  EXPECT_EQ(observer->take(), Events{"update 1"});

  for (int i = 0; i < 47; ++i) source->notifyLiveUpdate(liveUpdate("desk"));
  // Updates that will be left out still count towards the fifty: 47 + 1 + 1 = 49 are waiting here,
  // and the one for the unknown id makes it 50.
  source->notifyLiveUpdate(liveUpdate("closed"));
  source->notifyLiveUpdate(liveUpdate("off"));
  EXPECT_TRUE(observer->take().empty()) << "49 wait";
  source->notifyLiveUpdate(liveUpdate("unknown"));
  EXPECT_EQ(observer->take(), Events{"update 1"})
      << "the 50th sends; the location that took 47 is named once; inactive, closed and unknown items are "
         "left out";
  EXPECT_EQ(index->locationIdMap().size(), knownIds) << "an id from a message does not enter the index";
  // The locations left out of the report do not take the value either.
  EXPECT_FALSE(locations["closed"]->getLiveUpdateForDomainType("count"));
  EXPECT_FALSE(locations["off"]->getLiveUpdateForDomainType("count"));

  for (int i = 0; i < 3; ++i) source->notifyLiveUpdate(liveUpdate("desk"));
  // The clock is moved by hand, so the half second can be tested to the millisecond: nothing at
  // 499 ms, the batch at 500 ms.
  platform.advance(std::chrono::milliseconds(499));
  EXPECT_TRUE(observer->take().empty());
  platform.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(observer->take(), Events{"update 1"});
  // The value is that of the last update: 1 + 47 + 3 + 3 = 54 were sent, counting the three for
  // the other items.
  EXPECT_EQ(locations["desk"]->getLiveValueForKey("count", "count"), nlohmann::json(sent));
  // A live update reaches the observers without touching the status or the source's own list.
  EXPECT_EQ(source->status(), HXLocationSourceStatusNotInitialised);
  EXPECT_TRUE(source->getLocations().empty());
  HXLocationSourceIndex::clearAll();
}

}  // namespace
}  // namespace corvella::testing
