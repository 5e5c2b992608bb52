// One search (location_search.h). Benchmark: bench/core_search.cpp. Plain reference:
// tests/core/support/plain_search.cpp (tests/core/search/rank_search_reference_test.cpp).
#include "core/search/location_search.h"

#include <algorithm>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/iterator/function_output_iterator.hpp>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "core/records/byte_text.h"
#include "core/search/fuzzy_word_matcher.h"
#include "core/search/result_ordering.h"
#include "core/search/text_match_rank.h"

namespace CRCommon {
namespace {

// Ranks of other hits than the whole text's.
constexpr float kOtherEntryHitRank = 0.8f;
// The relevance cut: results ranked below the floor, or dropping by more than the step
// from the one before, end the useful part of the answer.
constexpr float kRelevanceFloor = 0.5f;
constexpr float kRelevanceDrop = 0.35f;
// Groups ranked above this lift their members' ranks.
constexpr float kGroupBlendFloor = 0.75f;

bool listed(const std::vector<std::int32_t>& list, std::int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Calls `visit` with every candidate's search row and its position in the store's id
// order: all stored locations in ascending id order, or with bounds those whose boxes
// meet them, in the spatial index's order. Once `visit` answers false no candidate
// follows.
template <typename Visit>
void forEachCandidate(const LocationStore& store, const CoordinateBounds& bounds, Visit&& visit) {
  const auto& rows = store.searchRowsInIdOrder();
  if (bounds.isUnset()) {
    for (std::size_t position = 0; position < rows.size(); ++position) {
      if (!visit(rows[position], position)) return;
    }
    return;
  }
  // Corners are put in order as for stored boxes; touching edges and corners count as
  // meeting the box.
  const auto box = locationBoxOf(bounds);
  if (!box) return;
  bool more = true;
  store.locationTree().query(boost::geometry::index::intersects(*box),
                             boost::make_function_output_iterator([&](const LocationTreeEntry& entry) {
                               if (!more) return;
                               if (const auto position = store.idOrderPosition(entry.second)) {
                                 more = visit(rows[*position], *position);
                               }
                             }));
}

// Stored ids run from 0 upwards without many gaps: ranks are then kept in flat arrays.
std::size_t denseIdCount(const LocationStore& store) {
  const auto& ids = store.locationIds();
  if (ids.empty() || ids.front() < 0) return 0;
  const auto span = static_cast<std::size_t>(ids.back()) + 1;
  return span <= 2 * ids.size() + 1024 ? span : 0;
}

// Only a filter on groups reads the whole stored record.
bool passesFilter(const LocationStore& store, const LocationSearchRow& row, std::size_t position,
                  const Filter& filter) {
  if (filter.locations.empty()) {
    if (!statusPasses(row.status, filter.ignoreSearchableStatus, filter.ignoreActiveToFromStatus))
      return false;
  } else if (!listed(filter.locations, row.locationId)) {
    return false;
  }
  const FloatRange& altitudes = row.isIndoor ? filter.altitude : filter.outdoorAltitude;
  if (!altitudes.contains(row.altitude)) return false;
  if (!filter.groups.empty()) {
    const auto& groups = store.locationsInIdOrder()[position]->groups;
    if (std::none_of(groups.begin(), groups.end(),
                     [&filter](std::int32_t group) { return listed(filter.groups, group); })) {
      return false;
    }
  }
  if (!filter.types.empty() && !listed(filter.types, row.typeId)) return false;
  return filter.parents.empty() || parentFilter(store, row.parentId, filter.parents, filter.depth);
}

// The fuzzy match of every indexed word of the searched keys and the blending of
// well-matched groups into their members' ranks.
void rankFuzzyMatchesAndGroups(const LocationStore& store, const std::vector<std::string>& entries,
                               const std::vector<std::string>& properties, const Filter& filter,
                               const std::vector<std::int32_t>& results, RankComparer& locationComparer) {
  // Group ranks depend on the groups' own texts only: they are found first, so that the
  // fuzzy match of the locations' words knows whether blending can happen.
  RankComparer groupComparer;
  for (const auto& property : properties) {
    for (const auto& [groupId, group] : store.groups()) {
      for (std::size_t i = 0; i < group.properties.size(); ++i) {
        populateTextMatchComparer(groupComparer, static_cast<std::int32_t>(i), groupId, entries, property,
                                  group.properties[i]);
      }
    }
  }
  const bool groupsBlend = std::any_of(store.groups().begin(), store.groups().end(), [&](const auto& group) {
    return groupComparer.rank(group.first) > kGroupBlendFloor;
  });

  // Below the relevance floor a rank only decides where an id stands behind the cut. A
  // page that starts at the top never reaches there, so words that cannot reach the
  // floor need no exact rank, unless blending can lift a location above it.
  const float lowestRankThatCounts = (filter.skip > 0 || groupsBlend) ? 0.0f : kRelevanceFloor;
  const FuzzyWordMatcher matcher(entries, lowestRankThatCounts);
  matcher.applyTo(locationComparer, store.wordLengthIndex(), std::string(ALIAS));
  for (const auto& property : properties)
    matcher.applyTo(locationComparer, store.wordLengthIndex(), property);
  blendGroupRanks(locationComparer, groupComparer, results, store.locations());
}

// Ranks the results' locations by their texts: exact hits of the entries in the word
// index, then (unless the exact hits of the whole text already fill a page) the fuzzy
// match of every indexed word and group name and the group blending, and in any case
// the lift of children below well-ranked roots.
void rankText(const LocationStore& store, const Query& query, const Filter& filter,
              const std::vector<std::int32_t>& results, const std::vector<std::int32_t>& roots,
              RankComparer& locationComparer) {
  std::string text = lowerAscii(query.query);
  trim(text);
  std::vector<std::string> properties = query.queryProperties;
  if (properties.empty()) properties = {std::string(NAME), std::string(EXTERNAL_ID)};
  const std::vector<std::string> entries = searchEntries(text);

  std::vector<std::string> lookupKeys{std::string(ALIAS)};
  lookupKeys.insert(lookupKeys.end(), properties.begin(), properties.end());
  lookupKeys.emplace_back(GROUP_NAME);
  std::size_t firstHitCount = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (const auto& key : lookupKeys) {
      const auto* records = store.findRecords(key, entries[i]);
      if (!records) continue;
      const LocationSearchIndexRecord* previous = nullptr;
      for (const auto& record : *records) {
        if (previous && *previous == record) continue;  // a repeat raises nothing
        previous = &record;
        const float rank = i == 0 ? exactMatchRank(text.size(), record.valueLength) : kOtherEntryHitRank;
        locationComparer.raiseRank(record.locationId, rank);
      }
      if (i == 0) firstHitCount += records->size();
    }
  }
  if (filter.take == 0 || static_cast<std::int64_t>(filter.take) > static_cast<std::int64_t>(firstHitCount))
    rankFuzzyMatchesAndGroups(store, entries, properties, filter, results, locationComparer);
  rankDescendants(roots, locationComparer, store.children());
}

}  // namespace

std::vector<std::string> searchEntries(const std::string& text) {
  std::vector<std::string> entries;
  boost::algorithm::split(entries, text, boost::algorithm::is_any_of(" ,"),
                          boost::algorithm::token_compress_on);
  if (entries.size() >= 3) {
    std::vector<std::string> pairs{entries[1] + ' ' + entries[2], entries[0] + ' ' + entries[1]};
    entries.insert(entries.begin(), pairs.begin(), pairs.end());
  }
  if (entries.size() >= 2) entries.insert(entries.begin(), text);
  return entries;
}

std::optional<std::size_t> relevanceCut(const std::vector<RankRun>& runs) {
  float previous = 0;
  std::size_t position = 0;
  for (const RankRun& run : runs) {
    // Within a run ranks differ by less than a hundredth: neither the floor nor a drop
    // can lie inside it.
    if (run.first < kRelevanceFloor || previous - run.first > kRelevanceDrop) return position;
    previous = run.last;
    position += run.count;
  }
  return std::nullopt;
}

PageRange pageRange(std::size_t size, std::int32_t take, std::int32_t skip, std::optional<std::size_t> cut) {
  if (cut && *cut == 0) return {0, 0};
  std::int64_t count = std::max(take, 0);
  if (cut)
    count = take >= 1 ? std::min<std::int64_t>(take, static_cast<std::int64_t>(*cut))
                      : static_cast<std::int64_t>(*cut);
  if (skip <= 0 && count <= 0) return {0, size};
  const std::size_t start = std::min(static_cast<std::size_t>(std::max(skip, 0)), size);
  return {start, std::min(static_cast<std::size_t>(count), size - start)};
}

bool statusPasses(std::uint32_t status, bool ignoreSearchableStatus, bool ignoreActiveToFromStatus) {
  if (ignoreSearchableStatus && ignoreActiveToFromStatus) return true;
  if (ignoreSearchableStatus) return (status & 5u) == 1u;
  return (status & 7u) == 3u;
}

bool parentFilter(const LocationStore& store, std::int32_t parentId, const std::vector<std::int32_t>& parents,
                  std::int32_t depth, std::int32_t level) {
  // A chain of more parents than there are stored locations runs in a cycle and meets
  // nothing new: a depth beyond that count walks no further.
  const auto longestChain = static_cast<std::int64_t>(store.locations().size()) + 1;
  const auto levels = std::min<std::int64_t>(depth, longestChain);
  for (;; ++level) {
    if (parents.empty() || listed(parents, parentId)) return true;
    if (level >= levels || parentId < 1) return false;
    const CRLocation* parent = store.findLocation(parentId);
    if (!parent || parent->parentId == parent->locationId) return false;
    parentId = parent->parentId;
  }
}

std::vector<std::int32_t> searchLocations(const LocationStore& store, const Query& query,
                                          const Filter& filter) {
  const bool hasText = query.hasText();
  const bool hasNearPoint = query.hasNearPoint();
  const bool byName = !hasNearPoint && (hasText || !filter.groups.empty());
  // Unsorted, the results come in the candidates' order: the walk ends with the page.
  std::size_t enough = std::numeric_limits<std::size_t>::max();
  if (!hasText && !hasNearPoint && filter.groups.empty() && (filter.skip > 0 || filter.take > 0)) {
    enough = static_cast<std::size_t>(std::max(filter.skip, 0)) +
             static_cast<std::size_t>(std::max(filter.take, 0));
  }

  RankComparer comparer(denseIdCount(store));
  std::vector<std::int32_t> results;
  results.reserve(std::min(enough, store.searchRowsInIdOrder().size()));
  std::vector<std::int32_t> roots;
  forEachCandidate(store, filter.bounds, [&](const LocationSearchRow& row, std::size_t position) {
    if (results.size() >= enough) return false;
    const std::int32_t id = row.locationId;
    if (passesFilter(store, row, position, filter)) {
      results.push_back(id);
      if (hasNearPoint) {
        const LocationPlace& place = store.placesInIdOrder()[position];
        comparer.setNearScore(
            id, nearScore(place.ruler, place.position, row.altitude, query.near, query.nearAltitude));
      }
      if (byName) comparer.setNameOrder(id, store.nameOrdersInIdOrder()[position]);
    }
    // Roots lift their well-ranked children even when they fail the filter themselves.
    if (hasText && (row.parentId == id || row.parentId == 0)) roots.push_back(id);
    return true;
  });

  if (hasText) rankText(store, query, filter, results, roots, comparer);
  std::optional<std::size_t> cut;
  std::size_t ranked = results.size();
  if (hasText) {
    // Every rank at or above the floor goes before every rank below it, so the cut lies
    // within them or right after them. It is found from their ranks in runs, without
    // putting them in order.
    ranked = static_cast<std::size_t>(
        std::partition(results.begin(), results.end(),
                       [&comparer](std::int32_t id) { return comparer.rank(id) >= kRelevanceFloor; }) -
        results.begin());
    cut = relevanceCut(rankRuns(std::span(results).first(ranked), comparer));
    if (!cut && ranked < results.size()) cut = ranked;
  }
  const PageRange page = pageRange(results.size(), filter.take, filter.skip, cut);
  const std::size_t pageEnd = page.start + page.length;
  // Only the leading part of the results that the page takes is put in order: the
  // orderings are total, so that part is what a whole sort would give. A page within the
  // ranked ids needs none of the others.
  const std::span<std::int32_t> toOrder =
      hasText && pageEnd <= ranked ? std::span(results).first(ranked) : std::span(results);
  if (byName) {
    sortByRankAndName(toOrder, comparer, pageEnd);
  } else if (hasNearPoint) {
    sortByRank(toOrder, comparer, pageEnd);
  }
  return std::vector<std::int32_t>(results.begin() + static_cast<std::ptrdiff_t>(page.start),
                                   results.begin() + static_cast<std::ptrdiff_t>(pageEnd));
}

}  // namespace CRCommon
