#pragma once
// The hit tester on a Boost.Geometry R-tree (quadratic split, 16 to 4 entries a node).
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/hittest/object_boundingbox_hittester.h"

namespace CRCommon {

class ObjectBoundingboxHittesterImpl final : public ObjectBoundingboxHittester {
 public:
  using IndexPoint = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
  using IndexBox = boost::geometry::model::box<IndexPoint>;
  using Entry = std::pair<IndexBox, int32_t>;

  void addObjectWithBoundingBox(double north, double east, double south, double west,
                                int32_t objectTag) override;
  std::vector<int32_t> objectsOverlappingPoint(double latitude, double longitude) const override;
  std::vector<int32_t> objectsOverlappingRect(double north, double east, double south,
                                              double west) const override;
  void updateObjectWithBoundingBox(double north, double east, double south, double west,
                                   int32_t objectTag) override;
  void removeObjectsWithTags(const std::vector<int32_t>& tags) override;

  // The number of stored entries.
  std::size_t objectCount() const { return tree_.size(); }

 private:
  // Removes every entry whose tag passes the test; a full scan, as the tree is ordered by box.
  template <typename TagTest>
  void removeEntriesWhere(TagTest matches);

  boost::geometry::index::rtree<Entry, boost::geometry::index::quadratic<16, 4>> tree_;
};

}  // namespace CRCommon
