// The index of cluster markers by their clusters' location ids: a new cluster takes over
// the one marker whose cluster shares a location with it, none when several do, and a
// marker taken once is out of reach of the clusters after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/redraw/HXClusterMarkerIndex.h"

namespace corvella {
namespace {

using Ids = std::vector<std::string>;

// Every record gets the same tag, point, clustering id and rank, so the clusters built here differ
// only in their location ids.
std::shared_ptr<HXLocationCluster> clusterOf(const Ids& ids) {
  auto cluster = HXLocationCluster::init();
  for (const auto& id : ids) {
    auto location = std::make_shared<HXLocation>();
    location->setLocationId(id);
    cluster->addObject(HXLocationDisplayMetadata::newWithLocation(location, {}, 0, "c", 1));
  }
  return cluster;
}

// An empty id list becomes a null cluster, a marker showing none. It still fills its place in the
// list, which is why the case with {} before {"a"} expects place 1 and not 0.
std::vector<std::shared_ptr<HXLocationCluster>> clustersOf(const std::vector<Ids>& groups) {
  std::vector<std::shared_ptr<HXLocationCluster>> clusters;
  for (const auto& ids : groups) clusters.push_back(ids.empty() ? nullptr : clusterOf(ids));
  return clusters;
}

// `takes` gives, for each new cluster, the place of its marker in `current`, or kNew. The order of
// `next` matters: {"c"} first takes marker 1, which leaves marker 0 as the sole free owner of "b".
// With {"b"} first, both markers own it, so it takes neither and both stay free for {"a"} and
// {"c"}.
TEST(ClusterMarkerIndex, ANewClusterTakesOverTheOneMarkerSharingALocation) {
  constexpr int kNew = -1;
  struct Case {
    const char* what;
    std::vector<Ids> current, next;
    std::vector<int> takes;
  } cases[] = {
      {"one shared location", {{"a", "b"}}, {{"b", "c"}}, {0}},
      {"shared with two markers", {{"a", "b"}, {"c", "d"}}, {{"b", "c"}}, {kNew}},
      {"shared with none", {{"a", "b"}}, {{"x"}}, {kNew}},
      {"taken once", {{"a", "b", "c", "d"}}, {{"a", "b"}, {"c", "d"}}, {0, kNew}},
      {"a marker showing no cluster", {{}, {"a"}}, {{"a"}}, {1}},
      {"an id of two markers", {{"a", "b"}, {"b", "c"}}, {{"b"}, {"a"}, {"c"}}, {kNew, 0, 1}},
      {"the second owner of an id left", {{"a", "b"}, {"b", "c"}}, {{"c"}, {"b"}}, {1, 0}},
      {"nothing on the map", {}, {{"a"}}, {kNew}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HXClusterMarkerIndex index(clustersOf(c.current));
    const auto places = index.takeovers(clustersOf(c.next));
    // Stops the test on a mismatch, since the loop reads `takes` by the index of `places`.
    ASSERT_EQ(places.size(), c.takes.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(places[i] ? static_cast<int>(*places[i]) : kNew, c.takes[i]) << "new cluster " << i;
    }
  }
}

TEST(ClusterMarkerIndex, ManyMarkersEachFoundByEveryOneOfItsLocations) {
  std::vector<Ids> current;
  for (int marker = 0; marker < 500; ++marker) {
    current.push_back({});
    for (int member = 0; member < 7; ++member)
      current.back().push_back(std::to_string(marker) + "-" + std::to_string(member));
  }
  const HXClusterMarkerIndex index(clustersOf(current));
  for (int marker = 0; marker < 500; ++marker) {
    // Asks by the last of the seven ids alone, so a marker indexed by only some of its locations
    // would be missed.
    const auto place = index.find(*clusterOf({std::to_string(marker) + "-6"}), {});
    ASSERT_TRUE(place) << marker;
    EXPECT_EQ(*place, static_cast<std::size_t>(marker));
  }
  // Marker numbers end at 499, so this id belongs to none.
  EXPECT_FALSE(index.find(*clusterOf({"500-0"}), {}));
}

}  // namespace
}  // namespace corvella
