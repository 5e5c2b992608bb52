#pragma once
// What the location service's and the locations provider's tests share: a sandboxed
// platform with an API key the test can take away, offline (nothing goes to a network), a
// fresh location service of the test's own installed behind the services' location hooks,
// a small location source the test drives, locations made from GeoJSON features, and
// searches that are waited for on the main queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Private/data/locations/HXLocationServiceHooks.h"
#include "Private/data/locations/HXLocationSourceIndex.h"
#include "Public/data/locations/HXLocationService.h"
#include "platform/dispatch/main_loop.h"
#include "tests/data/services/test_services.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

namespace corvella::testing {

// A source whose list and reports the test makes; reports go to its observers on the
// calling thread.
class FixedSource : public HXLocationSource, public std::enable_shared_from_this<FixedSource> {
 public:
  using Locations = std::vector<std::shared_ptr<HXLocation>>;
  explicit FixedSource(Locations locations, HXLocationSourceStatus status = HXLocationSourceStatusReady)
      : locations_(std::move(locations)), status_(status) {}

  Locations getLocations() override {
    ++touches_;
    std::lock_guard lock(mutex_);
    return locations_;
  }
  void addLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) override {
    ++touches_;
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
  }
  void removeLocationsObserver(const std::shared_ptr<HXLocationsObserver>& observer) override {
    ++touches_;
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const auto& entry) { return entry.lock() == observer; });
  }
  HXLocationSourceStatus status() override { return status_.load(); }
  std::int32_t sourceId() override { return 7; }

  int touches() const { return touches_.load(); }
  bool isObserved() {
    std::lock_guard lock(mutex_);
    return !observers_.empty();
  }
  // New or changed locations (replacing those with the same id).
  void update(const Locations& changed) {
    {
      std::lock_guard lock(mutex_);
      for (const auto& location : changed) {
        std::erase_if(locations_,
                      [&](const auto& kept) { return kept->locationId() == location->locationId(); });
        locations_.push_back(location);
      }
    }
    for (const auto& observer : observers()) observer->onLocationsUpdate(changed, shared_from_this());
  }
  void remove(const std::vector<std::string>& ids) {
    {
      std::lock_guard lock(mutex_);
      std::erase_if(locations_, [&](const auto& kept) {
        return std::find(ids.begin(), ids.end(), kept->locationId().value_or("")) != ids.end();
      });
    }
    for (const auto& observer : observers()) observer->onLocationsDelete(ids, shared_from_this());
  }
  void report(HXLocationSourceStatus status) {
    status_ = status;
    for (const auto& observer : observers()) observer->onStatusChange(status, shared_from_this());
  }

 private:
  std::vector<std::shared_ptr<HXLocationsObserver>> observers() {
    std::vector<std::shared_ptr<HXLocationsObserver>> living;
    std::lock_guard lock(mutex_);
    for (const auto& entry : observers_)
      if (auto observer = entry.lock()) living.push_back(std::move(observer));
    return living;
  }
  std::mutex mutex_;
  Locations locations_;
  std::vector<std::weak_ptr<HXLocationsObserver>> observers_;
  std::atomic<HXLocationSourceStatus> status_;
  std::atomic<int> touches_{0};
};

// A point location ("poi") with these extra properties.
inline std::shared_ptr<HXLocation> poi(const std::string& id, const std::string& name, double lat, double lng,
                                       const nlohmann::json& properties = nlohmann::json::object()) {
  nlohmann::json feature = {{"type", "Feature"},
                            {"id", id},
                            {"geometry", {{"type", "Point"}, {"coordinates", {lng, lat}}}},
                            {"properties", {{"name", name}, {"locationType", "poi"}}}};
  if (properties.is_object()) feature["properties"].update(properties);
  auto location = HXLocation::fromJson(feature);
  EXPECT_TRUE(location) << id;
  return location;
}

// A square outline around a point, `half` degrees each way.
inline nlohmann::json ring(double lat, double lng, double half) {
  return {{{lng - half, lat - half},
           {lng + half, lat - half},
           {lng + half, lat + half},
           {lng - half, lat + half},
           {lng - half, lat - half}}};
}

// An area location of a type and base type, anchored at the outline's centre.
inline std::shared_ptr<HXLocation> area(const std::string& id, const std::string& type,
                                        const std::string& baseType, const nlohmann::json& outline,
                                        const nlohmann::json& properties) {
  const double lng = (outline[0][0][0].get<double>() + outline[0][2][0].get<double>()) / 2;
  const double lat = (outline[0][0][1].get<double>() + outline[0][2][1].get<double>()) / 2;
  nlohmann::json feature = {{"type", "Feature"},
                            {"id", id},
                            {"geometry", {{"type", "Polygon"}, {"coordinates", outline}}},
                            {"properties",
                             {{"name", id},
                              {"type", type},
                              {"locationType", baseType},
                              {"anchor", {{"type", "Point"}, {"coordinates", {lng, lat}}}}}}};
  if (properties.is_object()) feature["properties"].update(properties);
  auto location = HXLocation::fromJson(feature);
  EXPECT_TRUE(location) << id;
  return location;
}

// One search's answer, filled on the main queue.
class SearchAnswer {
 public:
  void set(std::vector<std::shared_ptr<HXLocation>> locations, std::optional<HXError> error) {
    std::lock_guard lock(mutex_);
    ++calls_;
    onMain_ = platform::isMainThread();
    locations_ = std::move(locations);
    error_ = std::move(error);
  }
  bool done() const {
    std::lock_guard lock(mutex_);
    return calls_ > 0;
  }
  int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool onMain() const {
    std::lock_guard lock(mutex_);
    return onMain_;
  }
  std::vector<std::shared_ptr<HXLocation>> locations() const {
    std::lock_guard lock(mutex_);
    return locations_;
  }
  std::optional<HXError> error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  mutable std::mutex mutex_;
  int calls_ = 0;
  bool onMain_ = false;
  std::vector<std::shared_ptr<HXLocation>> locations_;
  std::optional<HXError> error_;
};

// The entry class's API key as a test sets and clears it.
class TestAPIKey {
 public:
  explicit TestAPIKey(std::string key) : key_(std::move(key)) {}
  std::optional<std::string> get() const {
    std::lock_guard lock(mutex_);
    return key_;
  }
  void set(std::optional<std::string> key) {
    std::lock_guard lock(mutex_);
    key_ = std::move(key);
  }
  void clear() { set(std::nullopt); }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> key_;
};

class LocationServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HXLocationSourceIndex::clearAll();
    installServices([this](HXServices& services) {
      services.entryClass.apiKey = [key = apiKey] { return key->get(); };
      services.entryClass.offlineMode = [] { return true; };
      services.entryClass.language = [] { return std::optional<std::string>("en"); };
    });
    service = HXLocationService::create();
    installServices([this](HXServices& services) { services.locations = HXLocationServiceHooks(service); });
  }
  void TearDown() override {
    settleCoreQueue();
    EXPECT_TRUE(platform.settle());
    HXServices::reset();
    HXLocationSourceIndex::clearAll();
  }

  // Waits until every block submitted to the core queue so far has run.
  static void settleCoreQueue() {
    HXLocationService::crcommonLocationServiceQueue()->syncBarrier([] {});
  }

  // A search through the service; answered on the main queue.
  std::shared_ptr<SearchAnswer> startSearch(const std::string& text,
                                            std::shared_ptr<HXFilter> filter = nullptr) {
    auto query = std::make_shared<HXQuery>();
    query->setQuery(text);
    auto answer = std::make_shared<SearchAnswer>();
    service->iGetLocationsUsingQuery(query, std::move(filter),
                                     [answer](auto locations, auto error) { answer->set(locations, error); });
    return answer;
  }
  // A search run on the core queue now, waited for.
  std::vector<std::shared_ptr<HXLocation>> search(const std::string& text) {
    HXQuery query;
    query.setQuery(text);
    return HXLocationService::crcommonLocationServiceQueue()->syncValue(
        [&] { return service->getLocationsUsingQuery(query, HXFilter()); });
  }

  TestPlatform platform;
  TestEnvironment environment;
  std::shared_ptr<TestAPIKey> apiKey = std::make_shared<TestAPIKey>("service-test");
  std::shared_ptr<HXLocationService> service;
};

}  // namespace corvella::testing
