#pragma once
// One search over the location store: candidates, the filter chain, the text and
// nearness ranking, the relevance cut and paging.
#include <cstdint>
#include <vector>

#include "core/location_records.h"
#include "core/location_store.h"

namespace CRCommon {

// The ids of the stored locations that match the query and the filter, best first.
// Only reads the store.
std::vector<std::int32_t> searchLocations(const LocationStore& store, const Query& query, const Filter& filter);

// Whether `parentId`, or one of its ancestors up to `depth` levels above the location
// (a depth below 1 counts as 1), is listed in `parents`; true when `parents` is empty.
bool parentFilter(const LocationStore& store, std::int32_t parentId, const std::vector<std::int32_t>& parents,
                  std::int32_t depth, std::int32_t level = 1);

// Whether a location status passes the search's status test under the filter's switches.
bool statusPasses(std::uint32_t status, bool ignoreSearchableStatus, bool ignoreActiveToFromStatus);

}  // namespace CRCommon
