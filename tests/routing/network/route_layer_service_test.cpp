// The route layer: reading obstacles, picking those of rooms, and loading the layer
// against the sample venue's loopback backend, where a layer that cannot be had leaves
// no obstacles and an answer without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Private/routing/network/HXRouteLayerService.h"
#include "tests/routing/support/route_loading_fixture.h"

namespace corvella::testing {
namespace {

using Json = nlohmann::json;

// One closed ring of five points, the last equal to the first. In nlohmann's brace syntax a list
// made up of pairs that start with a string becomes an object, and other lists become arrays.
const Json kSquare = {
    {"type", "Polygon"},
    {"coordinates", {{{12.0, 55.0}, {12.001, 55.0}, {12.001, 55.001}, {12.0, 55.001}, {12.0, 55.0}}}}};

Json obstacle(const std::string& id, const std::vector<std::string>& rooms) {
  return {{"id", id}, {"roomIdList", rooms}, {"graphId", "g"}, {"geometry", kSquare}};
}

// The ids of a loaded list in order, or "none".
std::string idsText(const HXRouteLayerService::ObstacleList& list) {
  // Keeps two states apart that tests must not mix up: "none" is no layer at all, "[]" is a layer
  // that was read and holds no obstacles.
  if (!list) return "none";
  std::string ids = "[";
  for (const auto& o : *list) ids += o->elementId() + ";";
  return ids + "]";
}

// Sorted, so that comparing filtered obstacles does not depend on the order in which the filter
// returns them.
std::vector<std::string> idsOf(const HXRouteLayerService::Obstacles& obstacles) {
  std::vector<std::string> ids;
  for (const auto& o : obstacles) ids.push_back(o->elementId());
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(RouteObstacleTest, ReadsTheKeysItKnowsAndSkipsWhatHasNoGeometryObject) {
  struct Case {
    const char* name;
    Json object;
    // When false, the reader must return null and the fields below are not looked at.
    bool read;
    std::string id, graphId;
    std::vector<std::string> rooms, restrictions;
    bool hasGeometry;
  };
  // Only a missing or non-object geometry makes the reader give up. Any other key of the wrong
  // type reads as empty, and a geometry object that is no polygon still gives an obstacle, just
  // without a shape.
  const Case cases[] = {
      {"every key",
       {{"id", "o1"},
        {"restrictions", {"r1"}},
        {"roomIdList", {"a", "b"}},
        {"graphId", "g"},
        {"geometry", kSquare}},
       true,
       "o1",
       "g",
       {"a", "b"},
       {"r1"},
       true},
      {"only a geometry", {{"geometry", kSquare}}, true, "", "", {}, {}, true},
      {"keys of another type count as absent",
       {{"id", 5},
        {"restrictions", "r"},
        {"roomIdList", {{"a", 1}}},
        {"graphId", {1}},
        {"geometry", kSquare}},
       true,
       "",
       "",
       {},
       {},
       true},
      {"room ids that are no texts are left out",
       {{"roomIdList", {"a", 7, "b"}}, {"geometry", kSquare}},
       true,
       "",
       "",
       {"a", "b"},
       {},
       true},
      {"a geometry that is no polygon",
       {{"id", "o2"}, {"geometry", {{"type", "Point"}}}},
       true,
       "o2",
       "",
       {},
       {},
       false},
      {"no geometry", {{"id", "o3"}}, false, "", "", {}, {}, false},
      {"a geometry that is no object", {{"id", "o4"}, {"geometry", "x"}}, false, "", "", {}, {}, false},
      {"no object", Json::array({1}), false, "", "", {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = HXRouteObstacle::initWithDictionary(c.object);
    // An ASSERT, because the lines below dereference the obstacle. The cases that expect null pass
    // here and leave through the continue.
    ASSERT_EQ(read != nullptr, c.read);
    if (!read) continue;
    EXPECT_EQ(read->elementId(), c.id);
    EXPECT_EQ(read->graphId(), c.graphId);
    EXPECT_EQ(read->roomIdList(), c.rooms);
    EXPECT_EQ(read->restrictions(), c.restrictions);
    EXPECT_EQ(read->geometry() != nullptr, c.hasGeometry);
  }
}

TEST(RouteObstacleTest, ADocumentIsAListAndKeepsItsOrder) {
  // The number and the empty object have no geometry and drop out without spoiling the list. The
  // ids run b, a so that any sorting would show.
  const Json document = {obstacle("b", {"r"}), 3, Json::object(), obstacle("a", {"r"})};
  auto list = HXRouteObstacle::listFromData(document.dump());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->at(0)->elementId(), "b");
  EXPECT_EQ(list->at(1)->elementId(), "a");
  // Covers texts that do not parse, such as the cut-off "[1,", and valid JSON that is no array,
  // such as 7. The list reader reports these as no list, while routeLayerFromData turns the same
  // input into an empty collection.
  for (const char* bytes : {"", "not json", R"({"a":1})", "7", "[1,"}) {
    EXPECT_FALSE(HXRouteObstacle::listFromData(bytes)) << bytes;
    EXPECT_TRUE(HXRouteLayerService::routeLayerFromData(bytes).empty()) << bytes;
  }
  // An empty array, in contrast, is a list that was read.
  EXPECT_TRUE(HXRouteObstacle::listFromData("[]"));
}

TEST(RouteObstacleTest, FilteringGivesEachObstacleOfTheRoomsOnce) {
  // "none" has an empty room list and "no list" lacks the key. Neither may turn up for any rooms
  // asked for.
  auto list = *HXRouteObstacle::listFromData(Json({obstacle("both", {"r1", "r2"}),
                                                   obstacle("one", {"r2"}),
                                                   obstacle("other", {"r3"}),
                                                   obstacle("none", {}),
                                                   {{"id", "no list"}, {"geometry", kSquare}}})
                                                 .dump());
  list.push_back(list.front());  // the same obstacle twice in the input
  struct Case {
    std::vector<std::string> rooms;
    std::vector<std::string> found;
  };
  // "both" is reachable through r1 and through r2 and is in the input twice, yet comes back once.
  // Naming r3 twice does not double its obstacle either, and an empty room id does not match the
  // obstacles without rooms.
  const Case cases[] = {
      {{"r1", "r2"}, {"both", "one"}}, {{"r1"}, {"both"}}, {{"r3", "r3"}, {"other"}}, {{}, {}},
      {{"unknown", ""}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(idsOf(HXRouteLayerService::filterObstacles(list, c.rooms)), c.found) << c.rooms.size();
  // Before anything is loaded there is no list, and looking up rooms gives an empty answer instead
  // of failing.
  HXRouteLayerService before;
  EXPECT_FALSE(before.allObstacles());
  EXPECT_TRUE(before.obstaclesForLocationsWithIds({"r1"}).empty());
}

class RouteLayerServiceTest : public RouteLoadingTest {
 protected:
  std::string layerUrl() const { return backend.syncUrl("routelayer", "en"); }
  // Stores under the same URL that changeContent is given, so the stored copy and the backend's
  // content are two states of one document.
  std::filesystem::path storeAsSynchronised(const std::string& content) {
    return RouteLoadingTest::storeAsSynchronised(layerUrl(), content);
  }
  // Each completion adds one entry, "done" or the error's code. Comparing settled() with a single
  // "done" therefore also catches a completion that is called twice.
  void synchronize(HXRouteLayerService& loader) {
    loader.synchronizeObstacles(backend.apiKey(), [this](std::optional<HXError> error) {
      heard(error ? "error " + std::to_string(error->code) : "done");
    });
  }
  std::string obstacles() const { return idsText(service.allObstacles()); }
  // Counts over the whole log, so a test with several loads has to compare the count before and
  // after.
  std::size_t warnings() const {
    const auto lines = platform.logLines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("No route layer") != std::string::npos;
    });
  }
  std::size_t downloads() const { return backend.requestCount("/sync/routelayer"); }

  HXRouteLayerService service;
};

TEST_F(RouteLayerServiceTest, AStoredLayerAnswersOnceAndTheRefreshReplacesItSilently) {
  const std::string before = Json({obstacle("old", {"r"})}).dump();
  storeAsSynchronised(before);
  // The backend's content is dated an hour later, which makes the refresh see a newer layer than
  // the stored one.
  backend.changeContent(layerUrl(), Json({obstacle("new", {"r"})}).dump(),
                        backend.contentTime() + std::chrono::hours(1));
  synchronize(service);
  // One answer although the list is set twice: the stored layer completes the call, and the
  // refresh then swaps "old" for "new" without calling back.
  EXPECT_EQ(settled(), Answers{"done"});
  EXPECT_EQ(obstacles(), "[new;]");
  EXPECT_EQ(downloads(), 1u);
  // The next one comes from memory and the refresh brings nothing new (304).
  HXRouteLayerService another;
  // A new service has no obstacles of its own, so what it finds comes from the caches it shares
  // with the first.
  synchronize(another);
  EXPECT_EQ(settled(), Answers{"done"});
  EXPECT_EQ(backend.answerCount("/sync/routelayer", 304), 1u);
  EXPECT_EQ(another.obstaclesForLocationsWithIds({"r"}).size(), 1u);
}

TEST_F(RouteLayerServiceTest, ALayerThatCannotBeHadLeavesNoObstaclesAndNoError) {
  struct Case {
    const char* name;
    bool offline;
    std::optional<std::string> stored;
    std::optional<LoopbackAnswer> fault;
    std::string obstacles;
    bool warned;
  };
  const std::string stored = Json({obstacle("kept", {"r"})}).dump();
  // Tells apart what is left afterwards: an empty layer from the backend is a layer, a failure
  // leaves none and logs a warning. In the last case the refresh arrives but cannot be read, so a
  // warning is logged while the stored obstacles stay in use.
  const Case cases[] = {
      {"the backend's empty layer", false, std::nullopt, std::nullopt, "[]", false},
      {"offline with nothing stored", true, std::nullopt, std::nullopt, "none", true},
      {"offline with a stored layer", true, stored, std::nullopt, "[kept;]", false},
      {"the backend fails", false, std::nullopt, LoopbackAnswer::withStatus(500), "none", true},
      {"the backend has none", false, std::nullopt, LoopbackAnswer::withStatus(404), "none", true},
      {"the download is no list", false, std::nullopt, LoopbackAnswer::ok(R"({"a":1})"), "none", true},
      {"the download is no list after a stored answer", false, stored,
       LoopbackAnswer::ok("<html>").header("Last-Modified", "Wed, 01 Jan 2098 00:00:00 GMT"), "[kept;]",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The memory cache, the files and the faults are all reset, or the layer of an earlier case
    // could answer for a later one.
    installServices([](HXServices& services) { services.content.memoryCache = HXMemoryCache::create(); });
    std::filesystem::remove_all(HXDataSetPaths::dataSetCachesRootFolder());
    backend.clearFaults();
    const auto warningsBefore = warnings();
    state->offline = c.offline;
    std::optional<std::filesystem::path> file;
    // Has to come after the cache folder is removed, which would otherwise delete this file too.
    if (c.stored) file = storeAsSynchronised(*c.stored);
    if (c.fault) backend.failOn("/sync/routelayer", *c.fault);
    // A service of its own for each case, so that no obstacles are left over from the one before.
    HXRouteLayerService fresh;
    synchronize(fresh);
    EXPECT_EQ(settled(), Answers{"done"});
    EXPECT_EQ(idsText(fresh.allObstacles()), c.obstacles);
    EXPECT_EQ(warnings() > warningsBefore, c.warned);
    // The stored file must keep its content even when the refresh brought something unreadable, as
    // it serves the next offline start.
    if (file) {
      EXPECT_EQ(platform::fsx::readFile(*file), stored);
    }
  }
}

TEST_F(RouteLayerServiceTest, AnswersOnTheMainThreadAndAnEmptyListIsALayer) {
  storeAsSynchronised("[]");
  // Leaves the stored file as the only source, so "[]" shows that an empty stored list counts as
  // loaded. Were it taken for a missing layer, the text would be "none".
  state->offline = true;
  synchronize(service);
  EXPECT_EQ(settled(), Answers{"done"});
  EXPECT_EQ(obstacles(), "[]");
  EXPECT_EQ(downloads(), 0u);
}

}  // namespace
}  // namespace corvella::testing
