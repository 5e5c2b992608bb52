// The location service as its sources and observers see it: registration, change
// reports and the aggregate status.
#include <gtest/gtest.h>

#include "core/service/location_service_impl.h"
#include "tests/core/support/store_test_support.h"

namespace CRCommon {
namespace {

using testing::FakeSource;
using testing::makeLocation;
using testing::storeMentions;

// Records what the service passes on to its own observers.
class RecordingObserver : public LocationsObserver {
 public:
  void onLocationsUpdated(const std::vector<Location>& locations,
                          const std::shared_ptr<LocationSource>&) override {
    calls.push_back("updated " + std::to_string(locations.size()));
  }
  void onLocationsDeleted(const std::vector<std::int32_t>& ids,
                          const std::shared_ptr<LocationSource>&) override {
    calls.push_back("deleted " + std::to_string(ids.size()));
  }
  void onStatusChange(LocationSourceStatus status, const std::shared_ptr<LocationSource>&) override {
    calls.push_back("status " + std::to_string(static_cast<int>(status)));
  }
  std::vector<std::string> calls;
};

TEST(StoreService, RegistrationReplacesSourcesAndContent) {
  auto service = LocationServiceImpl::create();
  auto first =
      std::make_shared<FakeSource>(std::vector<Location>{makeLocation(1, "Lobby"), makeLocation(2, "Cafe")});
  auto second = std::make_shared<FakeSource>(std::vector<Location>{makeLocation(2, "Cafeteria", 5, 5)});
  service->setGroups({Group{3, {}, {{"en", "name", "food"}}, 1}});

  service->registerLocationSources({first, second});
  EXPECT_EQ(first->log, (std::vector<std::string>{"add"}));
  ASSERT_EQ(first->observers.size(), 1u);
  ASSERT_EQ(second->observers, first->observers) << "one observer stands for the service at every source";
  // The later delivery of id 2 refreshed the earlier one: one tree entry, new name only.
  const LocationStore& store = service->store();
  EXPECT_EQ(store.locationIds(), (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(testing::idOrderInStep(store));
  EXPECT_EQ(store.locationTree().size(), 2u);
  // "cafe" stands only as the prefix of "cafeteria" now.
  EXPECT_EQ(*store.findRecords("name", "cafe"), (std::vector<LocationSearchIndexRecord>{{2, 9}}));
  EXPECT_EQ(*store.findRecords("name", "cafeteria"), (std::vector<LocationSearchIndexRecord>{{2, 9}}));

  // Registering again removes the service from a source before adding it back.
  service->registerLocationSources({second});
  EXPECT_EQ(first->log, (std::vector<std::string>{"add", "remove"}));
  EXPECT_EQ(second->log, (std::vector<std::string>{"add", "remove", "add"}));
  EXPECT_FALSE(storeMentions(store, 1));

  // An empty registration empties the store but keeps the groups.
  service->registerLocationSources({});
  EXPECT_TRUE(store.locations().empty());
  EXPECT_TRUE(store.locationIds().empty());
  EXPECT_EQ(store.locationTree().size(), 0u);
  EXPECT_TRUE(store.searchIndex().empty());
  EXPECT_TRUE(store.children().empty());
  EXPECT_EQ(store.groups().size(), 1u);
}

// A source that reports locations as soon as an observer is added.
class EagerSource : public FakeSource, public std::enable_shared_from_this<EagerSource> {
 public:
  EagerSource(std::vector<Location> reported, std::vector<Location> held)
      : FakeSource(std::move(held)), reported_(std::move(reported)) {}
  void addLocationsObserver(const std::shared_ptr<LocationsObserver>& observer) override {
    FakeSource::addLocationsObserver(observer);
    observer->onLocationsUpdated(reported_, shared_from_this());
  }

 private:
  std::vector<Location> reported_;
};

TEST(StoreService, RegistrationEmptiesTheStoreBeforeSourcesCanReport) {
  auto service = LocationServiceImpl::create();
  service->registerLocationSources(
      {std::make_shared<FakeSource>(std::vector<Location>{makeLocation(9, "Old")})});
  // Reported while the service is added: 5, and 1 under a name its list then replaces.
  auto source =
      std::make_shared<EagerSource>(std::vector<Location>{makeLocation(5, "Kiosk"), makeLocation(1, "Hall")},
                                    std::vector<Location>{makeLocation(1, "Lobby", 2, 2)});
  service->registerLocationSources({source});

  const LocationStore& store = service->store();
  EXPECT_EQ(store.locationIds(), (std::vector<std::int32_t>{1, 5}));
  EXPECT_TRUE(testing::idOrderInStep(store));
  EXPECT_FALSE(storeMentions(store, 9));
  EXPECT_EQ(store.locationTree().size(), 2u);
  EXPECT_EQ(store.findLocation(1)->getTextPropertyNamed("name")->value, "Lobby");
  EXPECT_EQ(service->getLocations(Query{}, Filter{}), (std::vector<std::int32_t>{1, 5}));
  Query kiosk;
  kiosk.query = "kiosk";
  EXPECT_EQ(service->getLocations(kiosk, Filter{}), (std::vector<std::int32_t>{5}));
}

// Categories often arrive after the locations: their names are searchable only once the
// locations are stored again, while the filter on groups reads the groups at once.
TEST(StoreService, GroupNamesReachTheWordIndexWhenALocationIsStoredAgain) {
  auto service = LocationServiceImpl::create();
  Location cafe = makeLocation(1, "Cafe");
  cafe.groups = {3};
  auto source = std::make_shared<FakeSource>(std::vector<Location>{cafe});
  service->registerLocationSources({source});
  Query food;
  food.query = "food";
  Filter inGroup;
  inGroup.groups = {3};

  service->setGroups({Group{3, {}, {{"en", "name", "Food"}}, 1}});
  EXPECT_EQ(service->store().findRecords("groupName", "food"), nullptr);
  EXPECT_TRUE(service->getLocations(food, Filter{}).empty());
  EXPECT_EQ(service->getLocations(Query{}, inGroup), (std::vector<std::int32_t>{1}));

  service->onLocationsUpdated({cafe}, source);
  EXPECT_EQ(service->getLocations(food, Filter{}), (std::vector<std::int32_t>{1}));
  // A registration stores every location again as well.
  service->setGroups({Group{3, {}, {{"en", "name", "Drinks"}}, 1}});
  service->registerLocationSources({source});
  Query drinks;
  drinks.query = "drinks";
  EXPECT_EQ(service->getLocations(drinks, Filter{}), (std::vector<std::int32_t>{1}));
}

TEST(StoreService, ChangesReachTheStoreThenTheObservers) {
  auto service = LocationServiceImpl::create();
  auto source = std::make_shared<FakeSource>(std::vector<Location>{makeLocation(1, "Lobby")});
  service->registerLocationSources({source});
  auto observer = std::make_shared<RecordingObserver>();
  auto other = std::make_shared<RecordingObserver>();
  service->addLocationsObserver(observer);
  service->addLocationsObserver(other);
  service->addLocationsObserver(observer);
  service->removeLocationsObserver(observer);  // only the first entry goes

  service->onLocationsUpdated({makeLocation(2, "Shop")}, source);
  service->onLocationsUpdated({}, source);
  EXPECT_NE(service->store().findLocation(2), nullptr);
  service->onLocationsDeleted({2, 99}, source);
  service->onLocationsDeleted({}, source);
  EXPECT_FALSE(storeMentions(service->store(), 2));
  EXPECT_TRUE(testing::idOrderInStep(service->store()));
  EXPECT_NE(service->store().findLocation(1), nullptr);
  const std::vector<std::string> expected{"updated 1", "updated 0", "deleted 2", "deleted 0"};
  EXPECT_EQ(observer->calls, expected);
  EXPECT_EQ(other->calls, expected);
}

// The service owns its sources; what a source holds must not keep the service alive.
TEST(StoreService, SourcesReachTheServiceWithoutKeepingItAlive) {
  auto service = LocationServiceImpl::create();
  auto source = std::make_shared<FakeSource>(std::vector<Location>{makeLocation(1, "Lobby")},
                                             LocationSourceStatus::NOT_INITIALISED);
  service->registerLocationSources({source});
  auto listener = std::make_shared<RecordingObserver>();
  service->addLocationsObserver(listener);
  ASSERT_EQ(source->observers.size(), 1u);
  const auto toService = source->observers[0];

  // A source's reports go through what it was given, to the store and the observers.
  toService->onLocationsUpdated({makeLocation(2, "Shop")}, source);
  EXPECT_NE(service->store().findLocation(2), nullptr);
  toService->onLocationsDeleted({1}, source);
  EXPECT_EQ(service->store().findLocation(1), nullptr);
  toService->onStatusChange(LocationSourceStatus::NOT_INITIALISED, source);
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"updated 1", "deleted 1", "status 3"}));

  // Released by its owner, the service goes, though the source still holds its observer.
  const std::weak_ptr<LocationServiceImpl> watched = service;
  service.reset();
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(source.use_count(), 1) << "nothing of the service holds the source any more";
  // A source that reports later reaches nobody.
  toService->onLocationsUpdated({makeLocation(3, "Desk")}, source);
  toService->onStatusChange(LocationSourceStatus::AVAILABLE, source);
  EXPECT_EQ(listener->calls.size(), 3u);
}

TEST(StoreService, AggregatesSourceStatuses) {
  using S = LocationSourceStatus;
  const struct {
    std::vector<S> statuses;
    S aggregate;
  } cases[] = {
      {{S::NOT_INITIALISED, S::NOT_INITIALISED}, S::NOT_INITIALISED},
      {{S::SYNCHRONISING, S::AVAILABLE}, S::SYNCHRONISING},
      {{S::UNAVAILABLE, S::NOT_INITIALISED}, S::UNAVAILABLE},
      {{S::AVAILABLE}, S::IDLE},
      {{S::UNAVAILABLE, S::UNAVAILABLE}, S::UNAVAILABLE},
      {{S::SYNCHRONISING, S::SYNCHRONISING}, S::SYNCHRONISING},
      {{S::IDLE, S::UNAVAILABLE}, S::IDLE},
      {{static_cast<S>(9), S::NOT_INITIALISED}, S::IDLE},
      {{}, S::UNAVAILABLE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aggregateSourceStatus(c.statuses), c.aggregate) << ::testing::PrintToString(c.statuses.size());
  }
}

TEST(StoreService, StatusChangeReachesObserversOnlyWhenTheAggregateChanges) {
  auto service = LocationServiceImpl::create();
  auto a = std::make_shared<FakeSource>(std::vector<Location>{}, LocationSourceStatus::NOT_INITIALISED);
  auto b = std::make_shared<FakeSource>(std::vector<Location>{}, LocationSourceStatus::NOT_INITIALISED);
  service->registerLocationSources({a, b});
  auto observer = std::make_shared<RecordingObserver>();
  service->addLocationsObserver(observer);

  service->onStatusChange(LocationSourceStatus::NOT_INITIALISED, a);  // 0 -> 3
  service->onStatusChange(LocationSourceStatus::NOT_INITIALISED, a);  // still 3: nobody hears
  a->setStatus(LocationSourceStatus::AVAILABLE);
  b->setStatus(LocationSourceStatus::AVAILABLE);
  service->onStatusChange(LocationSourceStatus::AVAILABLE, b);  // 3 -> 0, the reported status goes on
  EXPECT_EQ(observer->calls, (std::vector<std::string>{"status 3", "status 4"}));
  EXPECT_EQ(service->aggregateStatus(), LocationSourceStatus::IDLE);
}

}  // namespace
}  // namespace CRCommon
