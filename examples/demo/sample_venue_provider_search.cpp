#include "sample_venue_provider_search.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "Private/data/locations/HXLocationServiceHooks.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/locations/HXCorvellaLocationSource.h"
#include "Public/data/locations/HXLocationQuery.h"
#include "Public/data/locations/HXLocationService.h"
#include "Public/data/locations/HXLocationsProvider.h"
#include "platform/dispatch/main_loop.h"
#include "platform/json/json_parse.h"
#include "sample_venue_summary.h"

using namespace corvella;

namespace {

// The solution id the offline resources were made for ("res/cr_sync_solutionid.json").
std::optional<std::string> offlineSolutionId(const std::filesystem::path& resources) {
  std::ifstream in(resources / "res" / "cr_sync_solutionid.json", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto object = platform::parseJsonText(text);
  if (!object || !object->is_object() || !object->contains("solutionId") ||
      !(*object)["solutionId"].is_string())
    return std::nullopt;
  return (*object)["solutionId"].get<std::string>();
}

// What the entry class will install once the application gives its key: the key, the
// language, offline mode and the location hooks.
void provideOfflineKey(const std::string& apiKey, const std::string& language) {
  HXServices services = *HXServices::current();
  services.entryClass.apiKey = [apiKey] { return std::optional<std::string>(apiKey); };
  services.entryClass.language = [language] { return std::optional<std::string>(language); };
  services.entryClass.offlineMode = [] { return true; };
  services.locations = HXLocationServiceHooks();
  HXServices::install(std::move(services));
}

bool printSearch(HXLocationsProvider& provider, const std::string& text) {
  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery(text);
  query->setMax(5);
  std::shared_ptr<HXLocationDataset> answer;
  bool answered = false;
  provider.getLocationsUsingQuery(query,
                                  [&](std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError>) {
                                    answer = std::move(dataset);
                                    answered = true;
                                  });
  platform::MainLoop::instance().runUntil([&answered] { return answered; }, std::chrono::seconds(30));
  if (!answered) {
    std::printf("  \"%s\": no answer\n", text.c_str());
    return false;
  }
  const auto& hits = answer && answer->list() ? *answer->list() : std::vector<std::shared_ptr<HXLocation>>{};
  std::printf("  \"%s\": %zu hit(s)\n", text.c_str(), hits.size());
  for (const auto& location : hits)
    std::printf("    %s %s building %s\n", padded(location->name(), 22).c_str(),
                padded(location->type().value_or("-"), 14).c_str(),
                location->building().value_or("-").c_str());
  return true;
}

}  // namespace

bool printSampleVenueProviderSearches(const std::filesystem::path& resources, const std::string& language) {
  const auto solutionId = offlineSolutionId(resources);
  if (!solutionId) {
    std::printf("Provider searches: the offline resources name no solution\n");
    return false;
  }
  provideOfflineKey(*solutionId, sampleVenueLanguage(resources, language));
  const auto service = HXLocationService::sharedInstance();
  service->registerLocationSources({HXCorvellaLocationSource::create()});

  HXLocationsProvider provider;
  std::printf("Searches through the locations provider (top 5):\n");
  bool answered = true;
  for (const char* text : {"library", "lect", "meeting room"})
    answered = printSearch(provider, text) && answered;
  return answered;
}
