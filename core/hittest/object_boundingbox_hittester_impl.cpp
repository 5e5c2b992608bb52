#include "core/hittest/object_boundingbox_hittester_impl.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Removal by value compares boxes, which needs these algorithms beside the tree itself.
#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/equals.hpp>

namespace CRCommon {
namespace {

// Whether the bounds describe a box the index may hold: finite, and not inverted.
bool isStorableBox(double north, double east, double south, double west) {
  return std::isfinite(north) && std::isfinite(east) && std::isfinite(south) && std::isfinite(west) &&
         west <= east && south <= north;
}

}  // namespace

std::shared_ptr<ObjectBoundingboxHittester> ObjectBoundingboxHittester::create() {
  return std::make_shared<ObjectBoundingboxHittesterImpl>();
}

void ObjectBoundingboxHittesterImpl::addObjectWithBoundingBox(double north, double east, double south,
                                                              double west, int32_t objectTag) {
  // An inverted or non-finite box would break the tree's covering boxes for every later query.
  if (!isStorableBox(north, east, south, west)) return;
  tree_.insert(Entry(IndexBox(IndexPoint(west, south), IndexPoint(east, north)), objectTag));
}

std::vector<int32_t> ObjectBoundingboxHittesterImpl::objectsOverlappingPoint(double latitude,
                                                                             double longitude) const {
  return objectsOverlappingRect(latitude, longitude, latitude, longitude);
}

std::vector<int32_t> ObjectBoundingboxHittesterImpl::objectsOverlappingRect(double north, double east,
                                                                            double south, double west) const {
  std::vector<int32_t> tags;
  // A bound that is not a number meets no box (the tree's own test would let it through).
  if (tree_.empty() || std::isnan(north) || std::isnan(east) || std::isnan(south) || std::isnan(west))
    return tags;
  const IndexBox query(IndexPoint(west, south), IndexPoint(east, north));
  std::transform(tree_.qbegin(boost::geometry::index::intersects(query)), tree_.qend(),
                 std::back_inserter(tags), [](const Entry& entry) { return entry.second; });
  return tags;
}

void ObjectBoundingboxHittesterImpl::updateObjectWithBoundingBox(double north, double east, double south,
                                                                 double west, int32_t objectTag) {
  if (!isStorableBox(north, east, south, west)) return;
  removeEntriesWhere([objectTag](int32_t tag) { return tag == objectTag; });
  addObjectWithBoundingBox(north, east, south, west, objectTag);
}

void ObjectBoundingboxHittesterImpl::removeObjectsWithTags(const std::vector<int32_t>& tags) {
  if (tags.empty()) return;
  std::vector<int32_t> sortedTags(tags);
  std::sort(sortedTags.begin(), sortedTags.end());
  removeEntriesWhere(
      [&sortedTags](int32_t tag) { return std::binary_search(sortedTags.begin(), sortedTags.end(), tag); });
}

template <typename TagTest>
void ObjectBoundingboxHittesterImpl::removeEntriesWhere(TagTest matches) {
  std::vector<Entry> doomed;
  for (const Entry& entry : tree_) {
    if (matches(entry.second)) doomed.push_back(entry);
  }
  // Removal takes out one entry equal to the copy, so equal entries go once per copy.
  for (const Entry& entry : doomed) tree_.remove(entry);
}

}  // namespace CRCommon
