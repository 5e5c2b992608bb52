/*
 * Finds stored locations by filter without changing the store. searchLocations takes candidate ids
 * from the bounds, keeps those whose location passes passesFilter, and cuts the page last, so skip
 * counts matches rather than candidates. parentFilter climbs the chain of parents through the
 * store.
 */
#include "core/location_search.h"

#include <algorithm>

#include <boost/iterator/function_output_iterator.hpp>

namespace CRCommon {
namespace {

bool listed(const std::vector<std::int32_t>& list, std::int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::vector<std::int32_t> collectCandidates(const LocationStore& store, const CoordinateBounds& bounds) {
  // Unset bounds also take in locations without a finite box, which a box query cannot reach
  // because they are not in the tree.
  if (bounds.isUnset()) return store.locationIds();
  // Corners are put in order as for stored boxes; touching edges and corners count as
  // meeting the box.
  const auto box = locationBoxOf(bounds);
  std::vector<std::int32_t> candidates;
  if (!box) return candidates;
  store.locationTree().query(boost::geometry::index::intersects(*box),
                             boost::make_function_output_iterator(
                                 [&candidates](const LocationTreeEntry& entry) { candidates.push_back(entry.second); }));
  return candidates;
}

bool passesFilter(const LocationStore& store, const CRLocation& location, const Filter& filter) {
  // Locations listed by id skip the status test.
  if (filter.locations.empty()) {
    if (!statusPasses(location.status, filter.ignoreSearchableStatus, filter.ignoreActiveToFromStatus)) return false;
  } else if (!listed(filter.locations, location.locationId)) {
    return false;
  }
  const FloatRange& altitudes = location.isIndoor ? filter.altitude : filter.outdoorAltitude;
  if (!altitudes.contains(location.altitude)) return false;
  if (!filter.groups.empty() &&
      std::none_of(location.groups.begin(), location.groups.end(),
                   [&filter](std::int32_t group) { return listed(filter.groups, group); })) {
    return false;
  }
  if (!filter.types.empty() && !listed(filter.types, location.typeId)) return false;
  return parentFilter(store, location.parentId, filter.parents, filter.depth);
}

// The ids of one page: from `skip` on, at most `count` ids; with neither a skip nor a
// count the whole list.
std::vector<std::int32_t> page(const std::vector<std::int32_t>& ids, std::int32_t skip, std::int32_t count) {
  if (skip <= 0 && count <= 0) return ids;
  // Clamping the start keeps the subtraction below from wrapping. With 10 ids, skip 8 and count 5
  // give start 8 and length 2; skip 12 gives start 10 and an empty page.
  const std::size_t start = std::min(static_cast<std::size_t>(std::max(skip, 0)), ids.size());
  const std::size_t length = std::min(static_cast<std::size_t>(std::max(count, 0)), ids.size() - start);
  return std::vector<std::int32_t>(ids.begin() + start, ids.begin() + start + length);
}

}  // namespace

bool statusPasses(std::uint32_t status, bool ignoreSearchableStatus, bool ignoreActiveToFromStatus) {
  if (ignoreSearchableStatus && ignoreActiveToFromStatus) return true;
  // Bit 0 must be set and bit 2 clear, while bit 1 is free: 1 and 3 pass, 5 and 7 fail. The
  // stricter test below wants bit 1 set too, so there 1 fails.
  if (ignoreSearchableStatus) return (status & 5u) == 1u;
  return (status & 7u) == 3u;
}

bool parentFilter(const LocationStore& store, std::int32_t parentId, const std::vector<std::int32_t>& parents,
                  std::int32_t depth, std::int32_t level) {
  // Walked as a loop: a cycle of parents ends at the depth like any other chain.
  for (;; ++level) {
    if (parents.empty() || listed(parents, parentId)) return true;
    // The id is tested before the depth, so the direct parent counts at any depth. With depth 2,
    // level 1 tests the parent, level 2 the grandparent, and the walk ends.
    if (level >= depth || parentId < 1) return false;
    const CRLocation* parent = store.findLocation(parentId);
    // A location that is its own parent ends the chain; its id was already tested above.
    if (!parent || parent->parentId == parent->locationId) return false;
    parentId = parent->parentId;
  }
}

std::vector<std::int32_t> searchLocations(const LocationStore& store, const Query& query, const Filter& filter) {
  std::vector<std::int32_t> results;
  for (const auto candidate : collectCandidates(store, filter.bounds)) {
    const CRLocation* location = store.findLocation(candidate);
    if (location && passesFilter(store, *location, filter)) results.push_back(candidate);
  }
  (void)query;
  return page(results, filter.skip, std::max(filter.take, 0));
}

}  // namespace CRCommon
