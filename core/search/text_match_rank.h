#pragma once
// Text match ranking of a search: the fuzzy comparison of the search entries with
// indexed words and group names, the blending of group ranks into their members' ranks
// and the lift a well-ranked location gives its children.
//
// All ranks and constants are single-precision values; texts are compared as bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/location_records.h"
#include "core/search/result_ordering.h"
#include "core/store/location_tables.h"

namespace CRCommon {

// A search never descends further below a root than this.
inline constexpr std::int32_t kMaxRankDescendantsDepth = 11;
inline constexpr std::string_view kRankDescendantsDepthWarning =
    "[W] rankDescendants recursion depth is suspiciously high, returning!";

// Edit distance with unit costs for inserting, deleting and substituting one byte;
// bytes compare exactly (case matters).
std::int32_t levenshtein_distance(std::string_view a, std::string_view b);

// 0.95 + 0.05 x ratio, summed in double precision from the single-precision constants
// and stored in single precision; capped at 1 when `capAtOne`.
float lengthRatioRank(float ratio, bool capAtOne);

// The rank of an exact hit of a text of `textLength` bytes on a value of `valueLength`
// bytes: the smaller of 1 and 0.95 + 0.05 x textLength / valueLength.
float exactMatchRank(std::size_t textLength, std::uint64_t valueLength);

// Matches the entries (the whole search text first) against one indexed word and raises
// `metadata.rank` when the match is better. Returns the position of the entry that
// raised it last, or -1 when the rank was not raised.
std::int32_t computeMatchRank(const std::vector<std::string>& entries, std::string_view word,
                              TextMatchMetadata& metadata);

// Ranks every indexed word under `key` against the entries and raises the ranks of the
// words' locations accordingly. Never lowers a rank.
void applySearchMatchRanks(RankComparer& comparer, const SearchIndex& searchIndex, const std::string& key,
                           const std::vector<std::string>& entries);

// Ranks one text property of a group against the entries when it is stored under the
// searched key, raising the group's rank in `groupComparer`.
void populateTextMatchComparer(RankComparer& groupComparer, std::int32_t propertyPosition,
                               std::int32_t groupId, const std::vector<std::string>& entries,
                               std::string_view searchedKey, const TextProperty& property);

// Blends the ranks of well-matched groups (above 0.75) into the ranks of their member
// locations among `results`, one group after the other.
void blendGroupRanks(RankComparer& locationComparer, const RankComparer& groupComparer,
                     const std::vector<std::int32_t>& results, const LocationTable& locations);

// Lifts the children (and their descendants) of a well-ranked location.
void rankChildren(RankComparer& comparer, const ChildrenTable& children, std::int32_t id, float parentRank,
                  std::int32_t depth);
// rankChildren from each of `ids`, in order, with parent rank 0 at depth 0.
void rankDescendants(const std::vector<std::int32_t>& ids, RankComparer& comparer,
                     const ChildrenTable& children);

}  // namespace CRCommon
