#pragma once
// Screen records the location core exchanges with the map display: points, sizes and
// rectangles in the display's screen points, the markers handed to the clustering
// engine and the clusters it hands back.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/coordinate.h"

namespace CRCommon {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// An axis-aligned rectangle: (x, y) is its corner with the smaller coordinates, so it
// covers (x, y) to (x + width, y + height).
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// One marker the map display wants to place.
struct LocationDisplayMetadata {
  int32_t locationTag = 0;   // the caller's tag; comes back in LocationCluster::clusteredObjects
  Point markerPoint;         // the marker's anchor on screen
  std::string clusteringId;  // markers cluster only with markers of the same id and rank
  int32_t displayRank = 0;   // the marker's priority
  Rect markerImageRect;      // what the marker image covers on screen
  float targetAlpha = 0;     // the opacity the marker should end with (0 hides it)
  Coordinate coordinate;     // the marker's geographic position
  bool operator==(const LocationDisplayMetadata&) const = default;
};

// One cluster marker that replaces several markers.
struct LocationCluster {
  std::vector<int32_t> clusteredObjects;  // the members' locationTags in member order
  Rect clusterRect;                       // the cluster marker on screen
  Coordinate coordinate;                  // the mean of the members' coordinates
  bool operator==(const LocationCluster&) const = default;
};

}  // namespace CRCommon
