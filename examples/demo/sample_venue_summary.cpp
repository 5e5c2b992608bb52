#include "sample_venue_summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "Public/data/records/HXLocationDataset.h"
#include "Public/data/records/HXSolution.h"
#include "Public/data/records/HXVenueCollection.h"

using namespace corvella;

namespace {

std::filesystem::path sampleVenueFile(const std::filesystem::path& resources, const std::string& endpoint,
                                      const std::string& language) {
  return resources / "res" / ("cr_sync_" + endpoint + "_" + language + ".json");
}

}  // namespace

std::string sampleVenueLanguage(const std::filesystem::path& resources, const std::string& wantedLanguage) {
  return std::filesystem::exists(sampleVenueFile(resources, "venues", wantedLanguage)) ? wantedLanguage
                                                                                       : "en";
}

std::string readSampleVenueFile(const std::filesystem::path& resources, const std::string& endpoint,
                                const std::string& language) {
  std::ifstream in(sampleVenueFile(resources, endpoint, language), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string padded(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  return text + std::string(characters < width ? width - characters : 0, ' ');
}

bool printSampleVenueSummary(const std::filesystem::path& resources, const std::string& wantedLanguage) {
  const std::string language = sampleVenueLanguage(resources, wantedLanguage);
  auto file = [&](const std::string& endpoint) { return readSampleVenueFile(resources, endpoint, language); };

  HXError error;
  auto solution = corvella::platform::readJsonRecordFromText<HXSolution>(file("solutions"), &error);
  auto venues = HXVenueCollection::initWithData(file("venues"), &error);
  auto buildings = HXBuildingCollection::initWithData(file("buildings"), &error);
  auto locations = HXLocationDataset::initWithData(file("locations"), &error);
  if (!solution || !venues || !buildings || !locations || !locations->list()) {
    std::printf("Sample venue: cannot be read from %s (%s)\n", resources.c_str(),
                error.description().c_str());
    return false;
  }

  std::size_t floors = 0;
  for (const auto& building : buildings->buildings()) floors += building->getFloors();
  std::printf("Sample venue (%s): solution \"%s\"\n", language.c_str(), solution->name().c_str());
  std::printf("  %zu venue(s), %zu buildings, %zu floors, %zu locations\n", venues->venues().size(),
              buildings->buildings().size(), floors, locations->list()->size());
  for (const auto& venue : venues->venues())
    std::printf("  Venue %s (%s)\n", venue->name().value_or("?").c_str(), venue->venueKey().c_str());
  for (const auto& building : buildings->buildings()) {
    std::string floorNames;
    for (const auto& floor : building->getFloorArray())
      floorNames += (floorNames.empty() ? "" : ", ") + floor->name();
    std::printf("  Building %s (%s): floors %s\n", building->name().value_or("?").c_str(),
                building->administrativeId().value_or("?").c_str(), floorNames.c_str());
  }

  std::map<std::string, int> byType;
  for (const auto& location : *locations->list()) ++byType[location->type().value_or("(none)")];
  std::map<std::string, std::string> translated;
  for (const auto& type : solution->types()) translated[type->name()] = type->translatedName();
  std::vector<std::pair<std::string, int>> ordered(byType.begin(), byType.end());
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
