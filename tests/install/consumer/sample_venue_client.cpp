// An application of its own on the installed sample venue, started from an empty folder:
// offline with the sample venue as its bundled resources, or online against the backend
// named by CORVELLA_API with the key CORVELLA_API_KEY. It checks what an application needs
// first: a map control whose content becomes ready on a map view, searches that find the
// expected locations, a route on the device between two rooms, and the venue at a point.
// Prints what it found; exits non-zero at the first miss.
//
//   sample_venue_client <sample venue folder> <empty folder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "map/CorvellaMap.h"

using namespace corvella;

namespace {

constexpr auto kWait = std::chrono::seconds(60);
using Locations = std::vector<std::shared_ptr<HXLocation>>;

// What a completion hands back. The completion holds it too, so an answer that comes after
// the wait gave up still writes into live memory.
template <class T>
using Answer = std::shared_ptr<std::optional<T>>;

template <class T>
std::optional<T> await(const Answer<T>& answer) {
  platform::MainLoop::instance().runUntil([answer] { return answer->has_value(); }, kWait);
  return *answer;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "sample_venue_client: %s\n", what.c_str());
  platform::shutdown();
  return 1;
}

// The key the bundled content belongs to, as the application knows it.
std::string bundledKey(const std::filesystem::path& resources) {
  std::ifstream in(resources / "res" / "cr_sync_solutionid.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto at = text.find("\"solutionId\":\"");
  if (at == std::string::npos) return "";
  const auto start = at + 14;
  return text.substr(start, text.find('"', start) - start);
}

// Hears that the map's content is ready.
class MapReady : public HXMapControlDelegate {
 public:
  bool implements(Operation operation) const override { return operation == Operation::MapContentReady; }
  void mapContentReady() override { ++calls; }
  int calls = 0;
};

Locations search(const std::string& text) {
  auto query = std::make_shared<HXLocationQuery>();
  query->setQuery(text);
  query->setMax(5);
  auto answer = std::make_shared<std::optional<Locations>>();
  Corvella::locationsProvider()->getLocationsUsingQuery(
      query, [answer](std::shared_ptr<HXLocationDataset> dataset, std::optional<HXError>) {
        *answer = dataset && dataset->list() ? *dataset->list() : Locations{};
      });
  return await(answer).value_or(Locations{});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <sample venue folder> <empty folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path resources = argv[1], folder = argv[2];
  platform::Paths paths;
  paths.appResourcesDirectory = resources;
  paths.cachesDirectory = folder / "caches";
  paths.userDefaultsDirectory = folder / "config";
  platform::setPaths(paths);
  platform::install();

  const char* backend = std::getenv("CORVELLA_API");
  const char* givenKey = std::getenv("CORVELLA_API_KEY");
  const std::string key = givenKey && *givenKey ? givenKey : bundledKey(resources);
  if (!backend) {
    Corvella::setOfflineMode(true);
    if (!Corvella::provideSolutionId(key)) return fail("the key was refused");
  } else {
    auto accepted = std::make_shared<std::optional<bool>>();
    Corvella::provideAPIKey(key, std::nullopt, [accepted](bool valid) { *accepted = valid; });
    if (!await(accepted).value_or(false)) return fail(std::string(backend) + " did not accept the key");
  }
  platform::MainLoop::instance().runUntil([] { return Corvella::currentSolution() != nullptr; }, kWait);
  if (!Corvella::currentSolution()) return fail("no solution");

  // The venue on a map view: the content becomes ready once, the camera goes to the venue
  // and the maker's logo is on the map.
  auto map = platform::MapView::create({{0, 0}, {400, 600}});
  auto control = HXMapControl::initWithMap(map);
  auto ready = std::make_shared<MapReady>();
  control->setDelegate(ready);
  platform::MainLoop::instance().runUntil([&] { return ready->calls > 0; }, kWait);
  if (ready->calls != 1) return fail("the map's content did not become ready");
  const auto venues = control->venueCollection();
  platform::MainLoop::instance().runUntil(
      [&] { return venues->venues().front()->getVenueBounds().containsCoordinate(map->camera().target); },
      kWait);
  if (!venues->venues().front()->getVenueBounds().containsCoordinate(map->camera().target))
    return fail("the map does not show the venue");
  if (!control->watermark()) return fail("no logo on the map");
  std::printf("map: ready, showing %s at zoom %.1f\n", venues->venues().front()->name().value_or("?").c_str(),
              map->camera().zoom);

  // Searches: a word, and a room's own name.
  const auto libraries = search("library");
  const auto rooms = search("Århus");
  if (libraries.empty() || libraries.front()->name() != "Library")
    return fail("\"library\" finds no Library");
  if (rooms.empty() || rooms.front()->name() != "Århus") return fail("\"Århus\" finds no Århus");
  const auto library = libraries.front()->getPoint(), meetingRoom = rooms.front()->getPoint();
  if (!library || !meetingRoom) return fail("the rooms have no point");
  std::printf("search: %s, %s\n", libraries.front()->name().c_str(), rooms.front()->name().c_str());

  // The venue at the library's point.
  auto venueProvider = std::make_shared<HXVenueProvider>();
  auto venue = std::make_shared<std::optional<std::shared_ptr<HXVenue>>>();
  venueProvider->getDataFromPoint(
      *library, [venue, venueProvider](std::shared_ptr<HXVenue> found, std::shared_ptr<HXBuilding>,
                                       std::shared_ptr<HXFloor>, std::optional<HXError>) { *venue = found; });
  const auto at = await(venue).value_or(nullptr);
  if (!at || !at->graphId()) return fail("no venue with a route network at the library");
  std::printf("venue at the library: %s\n", at->name().value_or("?").c_str());

  // A route on the device, from the library to the meeting room.
  auto routing = HXRoutingProvider::initWithCorvellaSolutionId(key, "");
  routing->setVenue(*at->graphId());
  routing->setRoutingServiceSelection(HXRoutingServiceSelectionOffline);
  auto route = std::make_shared<std::optional<std::shared_ptr<HXRoute>>>();
  routing->getRoutingFrom(library, meetingRoom, "walking", std::nullopt,
                          [route, routing](std::shared_ptr<HXRoute> found, std::optional<HXError> error) {
                            if (error) std::fprintf(stderr, "route: %s\n", error->description().c_str());
                            *route = found;
                          });
  const auto found = await(route).value_or(nullptr);
  if (!found || found->legs().empty() || !(found->distance() > 0)) return fail("no route from the library");
  std::printf("route from the library to the meeting room: %.0f m\n", found->distance());

  platform::shutdown();
  return 0;
}
