#pragma once
// An index of tagged axis-aligned boxes that answers which boxes touch a point or a box.
// The axes mean nothing to it: east and west bound the first axis (x, longitude), north
// and south the second (y, latitude). Boundaries are inclusive: a point on an edge or a
// corner hits the box, and boxes sharing only an edge overlap.
#include <cstdint>
#include <memory>
#include <vector>

namespace CRCommon {

class ObjectBoundingboxHittester {
 public:
  virtual ~ObjectBoundingboxHittester() = default;

  // Stores the box (west, south)-(east, north) with the tag. Tags need not be unique.
  // A box with east < west, north < south or a bound that is not a finite number is
  // not stored.
  virtual void addObjectWithBoundingBox(double north, double east, double south, double west,
                                        int32_t objectTag) = 0;

  // The tags of the boxes that contain the point (longitude, latitude), edges included.
  virtual std::vector<int32_t> objectsOverlappingPoint(double latitude, double longitude) const = 0;

  // The tag of every stored box that meets the query box, once per matching entry, in no
  // particular order. A query bound that is not a number meets nothing.
  virtual std::vector<int32_t> objectsOverlappingRect(double north, double east, double south,
                                                      double west) const = 0;

  // Replaces every box stored with the tag by the new box (also stores it when the tag
  // was unknown). A box that addObjectWithBoundingBox would refuse leaves the index as it was.
  virtual void updateObjectWithBoundingBox(double north, double east, double south, double west,
                                           int32_t objectTag) = 0;

  // Removes every box stored with one of the tags; unknown tags are ignored.
  virtual void removeObjectsWithTags(const std::vector<int32_t>& tags) = 0;

  // A new, empty index.
  static std::shared_ptr<ObjectBoundingboxHittester> create();
};

}  // namespace CRCommon
