#pragma once
// A plain search over the store's tables, written step by step from the description of
// the search (candidates, filter, exact look-ups, the shortcut, fuzzy ranks, group
// blending, the lift of children, near scores, ordering, cut and paging), with its own
// edit distance, natural order and distance. It shares no code with the core's search
// and ranking, and none of their shortcuts: the fast search is checked against it.
#include <cstdint>
#include <vector>

#include "core/records/location_records.h"
#include "core/store/location_store.h"

namespace CRCommon::testing {

struct PlainAnswer {
  std::vector<std::int32_t> ids;
  // The order among results whose ranks differ by less than the single-precision epsilon
  // but are not equal is not defined when names decide (the comparison is not
  // transitive there): the ids are right, their order may differ.
  bool orderUndefined = false;
};

// Where the description leaves an order open, the plain search takes the one the core
// documents: ids the orderings find equal come in ascending id order, a location
// without a name goes after the named ones of its rank, and without text, near point
// or groups the answer is in ascending id order (the core's, with bounds, is in its
// spatial index's order: compare such answers as sets).
PlainAnswer plainSearch(const LocationStore& store, const Query& query, const Filter& filter);

}  // namespace CRCommon::testing
