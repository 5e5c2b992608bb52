#pragma once
// One search over the location store: candidates, the filter chain, the text and
// nearness ranking, the relevance cut and paging.
//
// Benchmark: bench/core_search.cpp. Plain reference: tests/core/support/plain_search.cpp
// (tests/core/search/rank_search_reference_test.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/location_records.h"
#include "core/search/result_ordering.h"
#include "core/store/location_store.h"

namespace CRCommon {

// The ids of the stored locations that match the query and the filter, best first.
// Only reads the store.
std::vector<std::int32_t> searchLocations(const LocationStore& store, const Query& query,
                                          const Filter& filter);

// Whether `parentId`, or one of its ancestors up to `depth` levels above the location
// (a depth below 1 counts as 1), is listed in `parents`; true when `parents` is empty.
bool parentFilter(const LocationStore& store, std::int32_t parentId, const std::vector<std::int32_t>& parents,
                  std::int32_t depth, std::int32_t level = 1);

// The entries the text stages look for, from the lower-cased, trimmed search text: its
// words (split at spaces and commas, runs counting as one); with three words or more the
// pairs "w1 w2" and "w0 w1" in front of them; with two entries or more the whole text
// in front of all.
std::vector<std::string> searchEntries(const std::string& text);

// The relevance cut over the ranks of the sorted results, given in runs (see rankRuns):
// the position of the first rank below 0.5 or more than 0.35 below the rank before it;
// none when there is none.
std::optional<std::size_t> relevanceCut(const std::vector<RankRun>& runs);

// The positions of one page of the ordered results: with a cut at 0 nothing; otherwise
// from `skip` on, at most `take` ids, a cut limiting how many (with `take` below 1 the
// cut alone does); with neither a skip nor a count the whole list. Negative skips and
// takes count as 0.
struct PageRange {
  std::size_t start = 0;
  std::size_t length = 0;
  bool operator==(const PageRange&) const = default;
};
PageRange pageRange(std::size_t size, std::int32_t take, std::int32_t skip, std::optional<std::size_t> cut);

// Whether a location status passes the search's status test under the filter's switches.
bool statusPasses(std::uint32_t status, bool ignoreSearchableStatus, bool ignoreActiveToFromStatus);

}  // namespace CRCommon
