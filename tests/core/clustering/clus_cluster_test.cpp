/*
 * Checks how a cluster and its entries keep each other's state: an entry carries the id of the
 * cluster it belongs to and an alpha that is 0 while it is a member and 1 once released. Several
 * tests overwrite clusterId by hand to imitate an entry that another cluster has taken over while
 * the old one still lists it. Adding and releasing members only flags the geometry as outdated, so
 * tests call updateClusterGeometry before they read the box, or to clear the flag before the step
 * they examine.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/clustering/location_cluster_impl.h"

namespace {

using CRCommon::DisplayEntry;
using CRCommon::LocationClusterImpl;
using CRCommon::LocationDisplayMetadata;
using CRCommon::LocationDisplayMetadataImpl;
using CRCommon::ScreenBox;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The image is a 10 by 10 square centred on the marker point, and the coordinate is the point
// divided by 100, which keeps expected means easy to work out. The alpha of 0.5 differs from both
// the 0 of a member and the 1 of a released entry.
DisplayEntry markerAt(int32_t tag, double x, double y) {
  LocationDisplayMetadata record;
  record.locationTag = tag;
  record.markerPoint = {x, y};
  record.clusteringId = "shops";
  record.markerImageRect = {x - 5, y - 5, 10, 10};
  record.targetAlpha = 0.5f;
  record.coordinate = {x / 100, y / 100};
  return std::make_shared<LocationDisplayMetadataImpl>(record);
}

std::vector<int32_t> tagsOf(const LocationClusterImpl& cluster) {
  std::vector<int32_t> tags;
  for (const DisplayEntry& member : cluster.members()) tags.push_back(member->locationTag);
  return tags;
}

TEST(ClusCluster, EntryMadeFromARecordIsFreeWithItsRectangleAsABox) {
  const DisplayEntry entry = markerAt(3, 20, 40);
  // The box holds corners, not extents: 20 - 5 = 15 and 40 - 5 = 35, then 10 more on each axis
  // gives 25 and 45.
  EXPECT_EQ(entry->markerBox, (ScreenBox{15, 35, 25, 45}));
  EXPECT_EQ(entry->clusterId, -1);
  EXPECT_FALSE(entry->representsCluster);
  EXPECT_EQ(entry->targetAlpha, 0.5f);
  EXPECT_EQ(entry->clusteringId, "shops");
}

TEST(ClusCluster, AddMovesTheOtherClustersMembersAndEmptiesIt) {
  LocationClusterImpl target(0, "shops"), other(1, "shops");
  const DisplayEntry a = markerAt(1, 0, 0), b = markerAt(2, 10, 0), c = markerAt(3, 20, 0);
  target.addMember(a);
  other.addMember(b);
  other.addMember(c);
  // Clears the flag, so that finding it set at the end can only be the work of add.
  target.updateClusterGeometry();

  target.add(other);
  EXPECT_THAT(tagsOf(target), ElementsAre(1, 2, 3));
  EXPECT_THAT(other.members(), IsEmpty());
  for (const DisplayEntry& moved : {b, c}) {
    EXPECT_EQ(moved->clusterId, 0);
    EXPECT_EQ(moved->targetAlpha, 0.0f);
  }
  EXPECT_TRUE(target.geometryNeedsUpdate());
}

TEST(ClusCluster, AddOfItselfOrOfAnEmptyClusterChangesNothing) {
  LocationClusterImpl target(0, "shops"), empty(1, "shops");
  target.addMember(markerAt(1, 0, 0));
  target.addMember(markerAt(2, 4, 0));
  target.updateClusterGeometry();

  target.add(target);
  target.add(empty);
  EXPECT_THAT(tagsOf(target), ElementsAre(1, 2));
  EXPECT_FALSE(target.geometryNeedsUpdate());
}

TEST(ClusCluster, AddOfMembersThatAlreadyBelongHereAppendsNothingButStillEmptiesTheOther) {
  LocationClusterImpl target(0, "shops"), other(1, "shops");
  const DisplayEntry a = markerAt(1, 0, 0);
  target.addMember(a);
  target.updateClusterGeometry();
  other.addMember(a);  // moves `a` to the other cluster, which is listed in both now
  a->clusterId = 0;    // ...and back again, so the other cluster's member belongs here

  target.add(other);
  EXPECT_THAT(tagsOf(target), ElementsAre(1));
  EXPECT_TRUE(target.geometryNeedsUpdate());
  EXPECT_THAT(other.members(), IsEmpty());
  EXPECT_EQ(a->clusterId, 0);  // the other cluster released nothing that is not its own
}

TEST(ClusCluster, RemoveReleasesOnlyEntriesThatStillBelongHere) {
  LocationClusterImpl cluster(4, "shops"), elsewhere(9, "shops");
  const DisplayEntry own = markerAt(1, 0, 0), moved = markerAt(2, 10, 0);
  cluster.addMember(own);
  cluster.addMember(moved);
  cluster.addMember(markerAt(3, 20, 0));
  moved->clusterId = 9;  // it joined the other cluster in the meantime

  EXPECT_FALSE(cluster._remove(moved));
  EXPECT_EQ(moved->clusterId, 9);
  EXPECT_EQ(moved->targetAlpha, 0.0f);

  EXPECT_TRUE(cluster._remove(own));
  EXPECT_EQ(own->clusterId, -1);
  EXPECT_EQ(own->targetAlpha, 1.0f);
  // The entry that had moved on is gone from the list as well, although _remove answered false for
  // it: the result tells whether the entry was released, not whether it was listed.
  EXPECT_THAT(tagsOf(cluster), ElementsAre(3));
}

TEST(ClusCluster, UnClusterReleasesTheMembersAndFlagsTheGeometry) {
  LocationClusterImpl cluster(2, "shops");
  const DisplayEntry a = markerAt(1, 0, 0), b = markerAt(2, 10, 0), gone = markerAt(3, 20, 0);
  for (const DisplayEntry& entry : {a, b, gone}) cluster.addMember(entry);
  // Stands for an entry that another cluster took over; unCluster drops it from the list but must
  // leave its id and its alpha of 0 alone.
  gone->clusterId = 7;
  cluster.updateClusterGeometry();

  cluster.unCluster();
  EXPECT_THAT(cluster.members(), IsEmpty());
  EXPECT_TRUE(cluster.geometryNeedsUpdate());
  for (const DisplayEntry& released : {a, b}) {
    EXPECT_EQ(released->clusterId, -1);
    EXPECT_EQ(released->targetAlpha, 1.0f);
  }
  EXPECT_EQ(gone->clusterId, 7);
  EXPECT_EQ(gone->targetAlpha, 0.0f);
}

TEST(ClusCluster, GeometryCentresTheMarkerSizeOnTheMeanMarkerPoint) {
  LocationClusterImpl cluster(0, "shops");
  cluster.setMarkerSize({44, 44});
  cluster.updateClusterGeometry();
  // Without members there is no mean point, so the box stays at its default despite the marker
  // size of 44.
  EXPECT_EQ(cluster.clusterBox(), (ScreenBox{}));

  cluster.addMember(markerAt(1, 0, 0));
  // Placed far off so that a centre still counting it would be plainly wrong: the mean x would be
  // about 337 instead of 5.
  const DisplayEntry middle = markerAt(2, 1000, 1000);
  cluster.addMember(middle);
  cluster.addMember(markerAt(3, 10, 20));
  // Taking a member out moves the centre to the mean of the others.
  cluster._remove(middle);
  cluster.updateClusterGeometry();
  EXPECT_FALSE(cluster.geometryNeedsUpdate());
  // The mean of (0, 0) and (10, 20) is (5, 10); half of 44 on either side gives -17 to 27 and -12
  // to 32. The coordinates (0, 0) and (0.1, 0.2) average to (0.05, 0.1).
  EXPECT_EQ(cluster.clusterBox(), (ScreenBox{-17, -12, 27, 32}));
  EXPECT_EQ(cluster.clusterCenterCoordinate().lat, 0.05);
  EXPECT_EQ(cluster.clusterCenterCoordinate().lng, 0.1);

  cluster.setMarkerSize({0, 0});
  cluster.updateClusterGeometry();
  // A size of zero shrinks the box to the centre point itself.
  EXPECT_EQ(cluster.clusterBox(), (ScreenBox{5, 10, 5, 10}));
}

TEST(ClusCluster, OrderingByDistancePutsTheNearestCentreFirst) {
  std::vector<DisplayEntry> entries = {markerAt(1, 50, 0), markerAt(2, 0, 30), markerAt(3, 10, 10),
                                       markerAt(4, -20, 0)};
  // The squared distances to (10, 10) are 1700, 500, 0 and 1000 for tags 1 to 4, hence the order
  // 3, 2, 4, 1.
  CRCommon::orderObjectsByDistanceToPoint(entries, {10, 10});
  std::vector<int32_t> order;
  for (const DisplayEntry& entry : entries) order.push_back(entry->locationTag);
  EXPECT_THAT(order, ElementsAre(3, 2, 4, 1));
}

}  // namespace
