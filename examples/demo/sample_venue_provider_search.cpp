/*
 * Runs a few text searches and then a nearest-by-type search against the SDK, printing each as a
 * short table. The building and type names are collected first, so that the tables can show names
 * where the locations carry only ids and keys. Each request hands the SDK a completion and then
 * pumps the main loop until the answer is stored or the wait limit passes. The first hit for
 * "library" supplies the point the last search measures from, so that text search has to stay in
 * the list.
 */
#include "sample_venue_provider_search.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Public/data/entry/Corvella.h"
#include "Public/data/locations/HXLocationQuery.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "sample_venue_summary.h"
#include "sdk_answer.h"

using namespace corvella;

namespace {

using Locations = std::vector<std::shared_ptr<HXLocation>>;

// Names people read: buildings by their ids, types by their keys.
struct Names {
  std::map<std::string, std::string> buildings;
  std::map<std::string, std::string> types;

  // A location without a building id reads as "outside"; an id the map does not know is printed as
  // it is, so a failed building request costs names but not rows.
  std::string building(const HXLocation& location) const {
    const auto id = location.building().value_or("");
    if (id.empty()) return "outside";
    const auto it = buildings.find(id);
    return it != buildings.end() ? it->second : id;
  }
  std::string type(const HXLocation& location) const {
    const auto key = location.type().value_or("-");
    const auto it = types.find(key);
    return it != types.end() ? it->second : key;
  }
};

Names contentNames() {
  Names names;
  if (const auto solution = Corvella::currentSolution())
    for (const auto& type : solution->types()) names.types[type->name()] = type->translatedName();
  const auto provider = std::make_shared<HXVenueProvider>();
  const auto answer = makeSdkAnswer<std::vector<std::shared_ptr<HXBuilding>>>();
  // The completion holds the provider as well as the answer, which keeps the provider alive for as
  // long as the completion is held, even after this function has returned.
  provider->getBuildingsWithCompletion(
      [provider, answer](std::vector<std::shared_ptr<HXBuilding>> b, HXVenueProvider::Error) {
        *answer = std::move(b);
      });
  // Each building is entered under both of its ids, so a location that refers to it by either one
  // finds the name. Without an answer in time the loop runs over an empty list.
  for (const auto& building : awaitSdkAnswer(answer).value_or(std::vector<std::shared_ptr<HXBuilding>>{}))
    for (const auto& id : {building->buildingId(), building->administrativeId()})
      if (id) names.buildings[*id] = building->name().value_or(*id);
  return names;
}

// An empty list means the service answered without hits or without a dataset; nullopt means no
// answer came within the wait limit. Callers treat the second alone as failure.
std::optional<Locations> search(const std::shared_ptr<HXLocationQuery>& query) {
  const auto hits = makeSdkAnswer<Locations>();
  Corvella::locationsProvider()->getLocationsUsingQuery(
      query, [hits](std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError>) {
        *hits = dataset && dataset->list() ? *dataset->list() : Locations{};
      });
  return awaitSdkAnswer(hits);
}

// The first five locations, each once, with the distance from `from` when given.
void printHits(const std::string& title, const Locations& hits, const Names& names,
               const std::shared_ptr<HXPoint>& from = nullptr) {
  std::printf("  %s:\n", title.c_str());
  std::set<std::string> printed;
  for (const auto& location : hits) {
    if (printed.size() == 5) break;
    // The set both removes repeated ids and counts the rows, so a duplicate does not use up one of
    // the five. Locations without an id share the key "", so at most one of them is printed.
    if (!printed.insert(location->locationId().value_or("")).second) continue;
    std::string distance;
    if (const auto point = location->getPoint(); from && point)
      distance = "  " + std::to_string(std::lround(from->distanceTo(*point))) + " m";
    std::printf("    %s %s %s floor %s%s\n", padded(location->name(), 22).c_str(),
                padded(names.type(*location), 16).c_str(), padded(names.building(*location), 12).c_str(),
                location->floorName().value_or("-").c_str(), distance.c_str());
  }
  if (printed.empty()) std::printf("    none\n");
}

std::shared_ptr<HXLocationQuery> textQuery(const std::string& text, std::int32_t max) {
  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery(text);
  query->setMax(max);
  return query;
}

}  // namespace

bool printSampleVenueProviderSearches() {
  const Names names = contentNames();
  std::printf("Searches through the locations provider (top 5):\n");
  const std::vector<std::pair<std::string, std::string>> searches = {
      {"library", "a word"}, {"lect", "a prefix"}, {"labratory", "misspelt"}, {"meeting room", "two words"}};
  std::shared_ptr<HXPoint> library;
  for (const auto& [text, kind] : searches) {
    const auto hits = search(textQuery(text, 5));
    if (!hits) {
      std::printf("  \"%s\": no answer\n", text.c_str());
      return false;
    }
    printHits("\"" + text + "\" (" + kind + ")", *hits, names);
    // Without a hit for "library", or when that hit has no point, the nearest search is skipped
    // and the run still counts as a success.
    if (text == "library" && !hits->empty()) library = hits->front()->getPoint();
  }
  if (!library) return true;

  // Toilets nearest to the library; a floor up or down counts as one metre.
  auto near = std::make_shared<HXLocationQuery>();
  near->setNear(library);
  // The type narrows the nearest locations, so all of them are asked for.
  near->setTypes(std::vector<std::string>{"Toilet"});
  // Zero lifts the limit; with a small one, the nearest few of all types could be used up before a
  // toilet is among them.
  near->setMax(0);
  const auto toilets = search(near);
  if (!toilets) return false;
  printHits("Toilets nearest to the library", *toilets, names, library);
  return true;
}
