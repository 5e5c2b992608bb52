// The records of a marker redraw: route-line boxes along a leg, the core's record, clusters.
#include <gtest/gtest.h>

#include <cmath>

#include "map/redraw/HXLocationCluster.h"
#include "map/redraw/HXLocationDisplayMetadata.h"

namespace corvella {
namespace {

using Points = std::vector<platform::Point>;

// The whole line becomes the geometry of a single step, so these legs have no joins between steps.
std::shared_ptr<HXRouteLeg> legThrough(const std::vector<platform::LocationCoordinate>& line) {
  auto step = std::make_shared<HXRouteStep>();
  std::vector<std::shared_ptr<HXRouteCoordinate>> geometry;
  for (const auto& c : line) {
    auto coordinate = std::make_shared<HXRouteCoordinate>();
    coordinate->setLat(c.latitude);
    coordinate->setLng(c.longitude);
    geometry.push_back(coordinate);
  }
  step->setGeometry(geometry);
  auto leg = std::make_shared<HXRouteLeg>();
  leg->setSteps({step});
  return leg;
}

// The limit is exclusive: a segment of exactly 20 is left alone. For 50, the call adds 0 and 25,
// the first half adds 0 and 12.5, and the second 25 and 37.5. The quarters are 12.5 long and add
// nothing, which makes six points, and the end at 50 is not among them.
TEST(LocationDisplayMetadata, SubdivisionCutsSegmentsLongerThanTheBoxAndNeverAddsTheEnd) {
  struct Case {
    platform::Point b;
    Points expected;
  } cases[] = {
      {{20, 0}, {}},  // 20 points: nothing
      {{0, 19.5}, {}},
      // 50 points: a and the midpoint, then each half (25 points) the same way; the start
      // point repeats at every level.
      {{50, 0}, {{0, 0}, {25, 0}, {0, 0}, {12.5, 0}, {25, 0}, {37.5, 0}}},
  };
  for (const auto& c : cases) {
    Points points;
    HXLocationDisplayMetadata::subdividePoints({0, 0}, c.b, points, 20);
    EXPECT_EQ(points, c.expected) << c.b.x << "," << c.b.y;
  }
}

// The leg is 50 points long on screen, so it gives the six boxes of the subdivision case above,
// the repeated start included, with tags 7 to 12.
TEST(LocationDisplayMetadata, RouteLineRecordsAreBoxesOfTheLegWithTagsFromTheOffset) {
  const platform::MapProjection projection({{55.0, 12.0}, 18, 0, 0}, {400, 400});
  // The ends are worked back from screen points, which fixes the leg's length on screen whatever
  // the zoom. The comparisons below allow a small error because the points pass through the
  // projection both ways.
  const auto a = projection.coordinateForPoint({100, 200});
  const auto b = projection.coordinateForPoint({150, 200});
  const auto leg = legThrough({a, b});
  const auto records = HXLocationDisplayMetadata::metadataWithRouteLeg(leg, projection, 7);
  ASSERT_EQ(records.size(), 6u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& r = *records[i];
    EXPECT_EQ(r.locationTag(), 7 + i);
    EXPECT_EQ(r.displayRank(), HXLocationDisplayMetadata::kRouteLineRank);
    // Without a clustering id, route-line boxes stay out of clustering.
    EXPECT_FALSE(r.clusteringId());
    EXPECT_EQ(r.routeLeg(), leg);
    EXPECT_EQ(r.targetAlpha(), 1.0);
    EXPECT_NEAR(r.markerImageRect().size.width, 20, 1e-9);
    // The box is centred on its point, unlike a marker's image in the other tests, which stands
    // above it.
    EXPECT_NEAR(r.markerImageRect().origin.x, r.markerPoint().x - 10, 1e-9);
    EXPECT_NEAR(r.markerPoint().y, 200, 1e-6);
  }
  EXPECT_NEAR(records.front()->markerPoint().x, 100, 1e-6);
}

// A leg a thousand kilometres long at zoom 21, and one whose end lies behind a tilted
// camera, are cut only where they can be seen: a few hundred boxes, not millions.
TEST(LocationDisplayMetadata, RouteLinesOutsideTheViewBuildNoBoxes) {
  const platform::MapProjection flat({{55.0, 12.0}, 21, 0, 0}, {400, 400});
  const auto across = legThrough({{50.0, 12.0}, {60.0, 12.0}});
  const auto records = HXLocationDisplayMetadata::metadataWithRouteLeg(across, flat, 0);
  // The lower bound matters too: the leg crosses the view, so cutting away everything would also
  // be wrong.
  EXPECT_GT(records.size(), 10u);
  EXPECT_LT(records.size(), 1000u);
  for (const auto& r : records) {
    // The view is 400 points high and boxes may lie up to 100 points beyond its top and bottom
    // edges, hence -100 to 500.
    EXPECT_GE(r->markerPoint().y, -100 - 1e-6);
    EXPECT_LE(r->markerPoint().y, 500 + 1e-6);
  }

  const platform::MapProjection tilted({{55.0, 12.0}, 21, 0, 65}, {400, 400});
  const auto behind = legThrough({{55.0, 12.0}, {54.9, 12.0}});
  EXPECT_LT(HXLocationDisplayMetadata::metadataWithRouteLeg(behind, tilted, 0).size(), 1000u);

  // Both ends lie a degree or more north and east of the camera, far outside the view at this
  // zoom, so not even the start point gives a box.
  const auto outside = legThrough({{56.0, 13.0}, {56.0, 13.1}});
  EXPECT_TRUE(HXLocationDisplayMetadata::metadataWithRouteLeg(outside, flat, 0).empty());
}

// The core's rectangle is four plain numbers where the platform's nests origin and size. Its
// coordinate comes from the location, not from the marker point, and its alpha is a float.
TEST(LocationDisplayMetadata, CoreRecordCarriesTagPointRankRectAndPosition) {
  auto location = HXLocation::initWithPoint(HXPoint(55.5, 12.25), "Lab");
  auto record = HXLocationDisplayMetadata::newWithLocation(location, {3, 4}, 9, std::string("shops"), 12);
  record->setMarkerImageRect({{1, 2}, {30, 40}});
  record->setTargetAlpha(0.5);
  const auto core = record->crLocationDisplayMetadata();
  EXPECT_EQ(core.locationTag, 9);
  EXPECT_EQ(core.markerPoint, (CRCommon::Point{3, 4}));
  EXPECT_EQ(core.clusteringId, "shops");
  EXPECT_EQ(core.displayRank, 12);
  EXPECT_EQ(core.markerImageRect, (CRCommon::Rect{1, 2, 30, 40}));
  EXPECT_FLOAT_EQ(core.targetAlpha, 0.5f);
  EXPECT_DOUBLE_EQ(core.coordinate.lat, 55.5);
  EXPECT_DOUBLE_EQ(core.coordinate.lng, 12.25);
  // Only the end of the description is matched, from the name on, so whatever precedes it may
  // change freely.
  EXPECT_NE(
      record->debugDescription().find("'Lab', rect={{1, 2}, {30, 40}}, rank=12, clusteringId=shops, a=0.5>"),
      std::string::npos);
}

// A record belongs to one cluster at a time, and both sides of that link must agree: the cluster's
// count and ids, and the record's cluster and alpha.
TEST(LocationCluster, MembersAreHiddenWhileInTheClusterAndShownWhenTheyLeave) {
  auto location = [](double lat, const char* id) {
    auto l = HXLocation::initWithPoint(HXPoint(lat, 10), id);
    l->setLocationId(std::string(id));
    return l;
  };
  auto a = HXLocationDisplayMetadata::newWithLocation(location(50, "a"), {10, 10}, 0, std::string("c"), 1);
  auto b = HXLocationDisplayMetadata::newWithLocation(location(52, "b"), {30, 50}, 1, std::string("c"), 1);
  auto first = HXLocationCluster::init();
  auto second = HXLocationCluster::init();
  first->setClusterSize({44, 44});
  first->addObjects({a, b});
  EXPECT_EQ(a->targetAlpha(), 0);
  EXPECT_EQ(a->cluster(), first);
  EXPECT_EQ(first->locationIdsInCluster(), (std::set<std::string>{"a", "b"}));
  // The anchor is the mean of the members' coordinates, latitude (50 + 52) / 2 = 51. The rectangle
  // is centred on the mean of their marker points, (20, 30), so a 44 by 44 size puts its origin at
  // (-2, 8).
  EXPECT_EQ(first->clusterAnchor(), (platform::LocationCoordinate{51, 10}));
  EXPECT_EQ(first->clusterRect(), (platform::Rect{{-2, 8}, {44, 44}}));
  EXPECT_EQ(first->clusteringId(), "c");

  // Nothing removes b from the first cluster beforehand; adding it to the second has to do so and
  // drop its id there.
  second->addObject(b);  // moves from the first cluster
  EXPECT_EQ(first->count(), 1u);
  EXPECT_EQ(first->locationIdsInCluster(), (std::set<std::string>{"a"}));
  second->removeObject(a);  // not a member: nothing happens
  EXPECT_EQ(a->cluster(), first);
  // Releases the remaining member, which becomes visible again. With no members left there is no
  // mean to take, so the anchor turns invalid.
  first->unCluster();
  EXPECT_EQ(a->targetAlpha(), 1.0);
  EXPECT_FALSE(a->cluster());
  EXPECT_EQ(first->clusterAnchor(), platform::kLocationCoordinateInvalid);
  // The description must also come out complete for an empty cluster.
  EXPECT_EQ(first->debugDescription().back(), '>');
}

}  // namespace
}  // namespace corvella
