// The content language set on the entry class, end to end against the sample venue's
// loopback backend: after a synchronisation in Danish the providers, the locations provider
// and offline routing's steps speak Danish, and every request that names a language (the
// sync files, the route network and route layer, the map vendor's directions) asks for it.
#include <gtest/gtest.h>

#include "Private/data/services/HXServices.h"
#include "Public/data/locations/HXLocationQuery.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "Public/routing/HXRouteLeg.h"
#include "Public/routing/HXRoutingProvider.h"
#include "tests/data/entry/corvella_fixture.h"

namespace corvella::testing {
namespace {

// Just outside the Nexus Hall entrance, and the meeting room "Genève" on floor 2: both in
// the part of the route network around Nexus Hall.
constexpr double kOutsideEntrance[] = {55.78569, 12.5204266};
constexpr double kMeetingRoom[] = {55.785737, 12.5202171};

// The value of "lr" in every request that had one, in order.
std::vector<std::string> requestedLanguages(LoopbackServer& server) {
  std::vector<std::string> languages;
  for (const auto& request : server.requests()) {
    const auto at = request.target.find("lr=");
    if (at == std::string::npos) continue;
    const auto end = request.target.find('&', at);
    languages.push_back(request.target.substr(at + 3, end == std::string::npos ? end : end - at - 3));
  }
  return languages;
}

TEST_F(CorvellaTest, TheContentLanguageReachesTheProvidersTheLocationsAndRouting) {
  std::string vendorUrl = backend->baseUrl();
  vendorUrl.pop_back();
  installServices([&](HXServices& services) { services.backend.endpoints.mapVendorUrl = vendorUrl; });
  Corvella::setLanguage("da");
  EXPECT_EQ(HXServices::currentLanguage(), "da");
  ASSERT_TRUE(Corvella::provideAPIKey(backend->apiKey(), std::string("vendor-key")));
  ASSERT_TRUE(platform.settle());
  std::optional<std::optional<HXError>> synchronised;
  Corvella::synchronizeContent([&](std::optional<HXError> error) { synchronised = error; });
  ASSERT_TRUE(platform.runMainUntil([&] { return synchronised.has_value(); }, std::chrono::seconds(90)));
  ASSERT_FALSE(*synchronised) << (*synchronised)->description();
  EXPECT_EQ(Corvella::getLanguage(), "da") << "the solution offers Danish";

  std::shared_ptr<HXVenueCollection> venues;
  HXVenueProvider().getVenuesWithCompletion(
      [&](std::shared_ptr<HXVenueCollection> collection, std::optional<HXError>) { venues = collection; });
  std::vector<std::shared_ptr<HXBuilding>> buildings;
  HXVenueProvider().getBuildingsWithCompletion(
      [&](std::vector<std::shared_ptr<HXBuilding>> list, std::optional<HXError>) { buildings = list; });
  ASSERT_TRUE(platform.runMainUntil([&] { return venues && !buildings.empty(); }));
  ASSERT_FALSE(venues->venues().empty());
  EXPECT_EQ(venues->venues().front()->name(), "Mølleå Innovationscampus");
  std::vector<std::string> buildingNames;
  for (const auto& building : buildings) buildingNames.push_back(building->name().value_or(""));
  std::sort(buildingNames.begin(), buildingNames.end());
  EXPECT_EQ(buildingNames, (std::vector<std::string>{"Laboratoriefløjen", "Nexus-huset"}));

  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery("Parkering P1");
  std::optional<std::shared_ptr<HXLocationDataset>> found;
  Corvella::locationsProvider()->getLocationsUsingQuery(
      query, [&](std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError>) { found = dataset; });
  ASSERT_TRUE(platform.runMainUntil([&] { return found.has_value(); }));
  ASSERT_TRUE(*found && (*found)->list() && !(*found)->list()->empty());
  EXPECT_EQ((*found)->list()->front()->name(), "Parkering P1");

  // Offline routing on the synchronised network: the entrance's label in Danish, the floor
  // names from the Danish buildings.
  auto routing = HXRoutingProvider::initWithCorvellaSolutionId(*Corvella::getCorvellaAPIKey(), "vendor-key");
  routing->setRoutingServiceSelection(HXRoutingServiceSelectionOffline);
  routing->setVenue("MOLLEA_CAMPUS");  // the sample's route network
  std::shared_ptr<HXRoute> route;
  std::optional<HXError> routeError;
  bool routed = false;
  routing->getRoutingFrom(std::make_shared<HXPoint>(kOutsideEntrance[0], kOutsideEntrance[1], 0),
                          std::make_shared<HXPoint>(kMeetingRoom[0], kMeetingRoom[1], 2), "walking",
                          std::nullopt, [&](std::shared_ptr<HXRoute> r, std::optional<HXError> e) {
                            route = std::move(r);
                            routeError = std::move(e);
                            routed = true;
                          });
  ASSERT_TRUE(platform.runMainUntil([&] { return routed; }));
  ASSERT_TRUE(route) << routeError->description();
  ASSERT_FALSE(route->legs().empty());
  EXPECT_EQ(route->legs().front()->steps().front()->start_location()->label(), "Nexus-huset, indgang");
  EXPECT_EQ(route->legs().back()->end_location()->floor_name(), "2");

  // The map vendor is asked in the same language.
  bool vendorAnswered = false;
  routing->getGoogleRoutingFrom(
      "55.7857,12.5204", "55.7860,12.5210", "walking", std::nullopt,
      [&](std::shared_ptr<HXRoute>, std::optional<HXError>) { vendorAnswered = true; });
  ASSERT_TRUE(platform.runMainUntil([&] { return vendorAnswered; }));
  ASSERT_TRUE(platform.settle());

  EXPECT_GE(backend->requestCount(backend->syncUrl("graph", "da")), 1u);
  EXPECT_GE(backend->requestCount(backend->syncUrl("routelayer", "da")), 1u);
  EXPECT_GE(backend->requestCount(backend->syncUrl("buildings", "da")), 1u);
  EXPECT_EQ(backend->requestCount("/maps/api/directions/json"), 1u);
  const auto languages = requestedLanguages(backend->server());
  EXPECT_FALSE(languages.empty());
  EXPECT_EQ(std::count(languages.begin(), languages.end(), "da"), static_cast<long>(languages.size()))
      << ::testing::PrintToString(languages);
}

}  // namespace
}  // namespace corvella::testing
