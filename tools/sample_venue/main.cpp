// Writes the sample venue: a made-up campus in the backend's sync answers, laid out as an
// application's offline resources, plus a manifest of what was written.
//
//   corvella_sample_venue --out resources/sample-venue                 the committed sample
//   corvella_sample_venue --out /tmp/large --locations 50000 --languages en   for benchmarks
//   corvella_sample_venue --out /tmp/grid --grid-network 100000   a grid route network of 10^5 nodes
//
// The output depends only on the options: the same seed gives the same bytes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "rng.h"
#include "route_network.h"
#include "sync_json.h"
#include "venue_plan.h"

namespace fs = std::filesystem;
using namespace sample_venue;

namespace {

struct Options {
  fs::path out;
  std::uint64_t seed = 42;
  int minimumLocations = 0;
  int gridNetworkNodes = 0;  // 0: the venue's own route network
  std::vector<std::string> languages = kLanguages;
};

[[noreturn]] void usage(const char* message) {
  std::cerr << "corvella_sample_venue: " << message << "\n"
            << "usage: corvella_sample_venue --out DIR [--seed N] [--locations N] [--languages en,da,ja]"
               " [--grid-network N]\n";
  std::exit(2);
}

std::vector<std::string> splitLanguages(const std::string& text) {
  std::vector<std::string> languages;
  std::stringstream in(text);
  for (std::string lang; std::getline(in, lang, ',');) {
    bool known = false;
    for (const auto& k : kLanguages) known = known || k == lang;
    if (!known) usage(("no texts for language " + lang).c_str());
    languages.push_back(lang);
  }
  if (languages.empty()) usage("no language given");
  return languages;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) usage(("missing value after " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "--out")
      options.out = value;
    else if (arg == "--seed")
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    else if (arg == "--locations")
      options.minimumLocations = std::atoi(value.c_str());
    else if (arg == "--languages")
      options.languages = splitLanguages(value);
    else if (arg == "--grid-network")
      options.gridNetworkNodes = std::atoi(value.c_str());
    else
      usage(("unknown option " + arg).c_str());
  }
  if (options.out.empty()) usage("--out is required");
  return options;
}

void writeJson(const fs::path& path, const nlohmann::json& value, int indent) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << value.dump(indent) << "\n";
  if (!out) {
    std::cerr << "corvella_sample_venue: cannot write " << path << "\n";
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const PlannedVenue venue = planVenue({options.seed, options.minimumLocations});
  const SampleIdentity identity{Rng(options.seed ^ 0x5a5a5a5aULL).hexId(), 1765843200};

  // An application's resources: "res/cr_sync_solutionid", "res/cr_sync_timestamp" and one
  // file per sync endpoint and language, "res/cr_" + "sync/<endpoint>" with "/" as "_".
  const fs::path res = options.out / "res";
  fs::create_directories(res);
  for (const auto& stale : fs::directory_iterator(res))
    if (stale.path().filename().string().rfind("cr_sync_", 0) == 0) fs::remove(stale.path());
  writeJson(res / "cr_sync_solutionid.json", {{"solutionId", identity.solutionId}}, -1);
  writeJson(res / "cr_sync_timestamp.json", {{"timestamp", identity.timestamp}}, -1);
  for (const auto& lang : options.languages)
    for (const auto& [endpoint, answer] : syncAnswers(venue, identity, lang))
      writeJson(res / ("cr_sync_" + endpoint + "_" + lang + ".json"), answer, -1);
  const nlohmann::json graph = options.gridNetworkNodes > 0
                                   ? gridRouteNetworkDocument(options.gridNetworkNodes, options.seed)
                                   : routeNetworkDocument(venue);
  writeJson(res / "cr_sync_graph.json", graph, -1);
  nlohmann::json written = manifest(venue, identity, options.seed, options.languages);
  written["routeNetwork"] = routeNetworkCounts(graph);
  writeJson(options.out / "manifest.json", written, 2);

  std::printf("wrote %zu locations in %zu buildings to %s\n", venue.locations.size(), venue.buildings.size(),
              options.out.c_str());
  return 0;
}
