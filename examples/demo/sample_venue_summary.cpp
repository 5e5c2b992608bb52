/*
 * Reads the sample venue's bundled files by endpoint and language, and prints a summary of what
 * the SDK itself serves. The two do not mix: the summary takes everything from the SDK's providers
 * and the current solution, none of it from the file helpers. It starts its requests together,
 * waits for each answer in turn by pumping the main loop, and prints content only once all the
 * parts it needs are there. The padding helper lines up the columns here and in the demo's other
 * tables.
 */
#include "sample_venue_summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "Public/data/entry/Corvella.h"
#include "Public/data/locations/HXLocationQuery.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXVenueCollection.h"
#include "sdk_answer.h"

using namespace corvella;

namespace {

std::filesystem::path sampleVenueFile(const std::filesystem::path& resources, const std::string& endpoint,
                                      const std::string& language) {
  // Endpoint "venues" and language "en" give res/cr_sync_venues_en.json under the resources.
  return resources / "res" / ("cr_sync_" + endpoint + "_" + language + ".json");
}

}  // namespace

// The venues file stands for the whole language: the files of other endpoints are not looked for,
// so a language has to be bundled complete. The fallback "en" is returned without a check.
std::string sampleVenueLanguage(const std::filesystem::path& resources, const std::string& wantedLanguage) {
  return std::filesystem::exists(sampleVenueFile(resources, "venues", wantedLanguage)) ? wantedLanguage
                                                                                       : "en";
}

std::string readSampleVenueFile(const std::filesystem::path& resources, const std::string& endpoint,
                                const std::string& language) {
  std::ifstream in(sampleVenueFile(resources, endpoint, language), std::ios::binary);
  std::ostringstream text;
  // Copying from a file that did not open adds nothing and only marks the stream as failed; str()
  // still returns the empty text.
  text << in.rdbuf();
  return text.str();
}

std::string padded(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  // In UTF-8, each byte after the first of a character has the form 10xxxxxx, so counting the
  // other bytes counts characters. "Genève" has 7 bytes but counts as 6, and width 8 adds 2
  // spaces.
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  // Text longer than the width is returned uncut. The comparison also keeps the unsigned
  // subtraction from wrapping round to a huge count.
  return text + std::string(characters < width ? width - characters : 0, ' ');
}

bool printContentSummary() {
  const auto solution = Corvella::currentSolution();
  if (!solution) {
    std::printf("Content: no solution\n");
    return false;
  }
  // The SDK's providers answer on the main queue; every location comes from a search
  // without text or limit.
  using Locations = std::vector<std::shared_ptr<HXLocation>>;
  const auto provider = std::make_shared<HXVenueProvider>();
  const auto venuesAnswer = makeSdkAnswer<std::shared_ptr<HXVenueCollection>>();
  const auto buildingsAnswer = makeSdkAnswer<std::vector<std::shared_ptr<HXBuilding>>>();
  const auto locationsAnswer = makeSdkAnswer<Locations>();
  // All three requests go out before the first wait, so pumping the main queue for one answer can
  // deliver the others too. Each wait has its own limit, so in the worst case they add up.
  provider->getVenuesWithCompletion([provider, venuesAnswer](std::shared_ptr<HXVenueCollection> v,
                                                             HXVenueProvider::Error) { *venuesAnswer = v; });
  provider->getBuildingsWithCompletion(
      [provider, buildingsAnswer](std::vector<std::shared_ptr<HXBuilding>> b, HXVenueProvider::Error) {
        *buildingsAnswer = std::move(b);
      });
  auto everything = std::make_shared<HXLocationQuery>();
  everything->setMax(0);
  Corvella::locationsProvider()->getLocationsUsingQuery(
      everything, [locationsAnswer](std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError>) {
        *locationsAnswer = dataset && dataset->list() ? *dataset->list() : Locations{};
      });
  const auto venues = awaitSdkAnswer(venuesAnswer).value_or(nullptr);
  const auto buildings = awaitSdkAnswer(buildingsAnswer);
  const auto locations = awaitSdkAnswer(locationsAnswer).value_or(Locations{});
  // No locations at all counts as a failure, whether the search went unanswered or came back
  // empty; an empty list of buildings is accepted.
  if (!venues || !buildings || locations.empty()) {
    std::printf("Content: the venues, buildings or locations cannot be read\n");
    return false;
  }

  std::size_t floors = 0;
  for (const auto& building : *buildings) floors += building->getFloors();
  std::printf("Content (%s): solution \"%s\"\n", Corvella::getLanguage().c_str(), solution->name().c_str());
  std::printf("  %zu venue(s), %zu buildings, %zu floors, %zu locations\n", venues->venues().size(),
              buildings->size(), floors, locations.size());
  for (const auto& venue : venues->venues()) std::printf("  Venue %s\n", venue->name().value_or("?").c_str());
  for (const auto& building : *buildings) {
    std::string floorNames;
    for (const auto& floor : building->getFloorArray())
      floorNames += (floorNames.empty() ? "" : ", ") + floor->name();
    std::printf("  Building %s: floors %s\n", building->name().value_or("?").c_str(), floorNames.c_str());
  }

  // Rooms and places by type; the venue, buildings and floors are counted above.
  std::map<std::string, int> byType;
  // The comparison depends on the order of the base type values: HXLocationBaseTypeFloor and the
  // values above it are left out. Locations without a type are counted together under "(none)".
  for (const auto& location : locations)
    if (location->baseType() < HXLocationBaseTypeFloor) ++byType[location->type().value_or("(none)")];
  std::map<std::string, std::string> translated;
  for (const auto& type : solution->types()) translated[type->name()] = type->translatedName();
  std::vector<std::pair<std::string, int>> ordered(byType.begin(), byType.end());
  // The map hands the types over sorted by key, and the stable sort keeps that order among equal
  // counts: A 3, B 5, C 3 becomes B, A, C.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::printf("  Locations by type:\n");
  for (const auto& [type, count] : ordered) {
    const auto it = translated.find(type);
    const std::string& name = it != translated.end() ? it->second : type;
    std::printf("    %s %4d\n", padded(name, 16).c_str(), count);
  }
  return true;
}
