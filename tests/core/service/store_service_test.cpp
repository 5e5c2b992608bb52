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
  EXPECT_EQ(first->observers[0].get(), static_cast<LocationsObserver*>(service.get()));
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
