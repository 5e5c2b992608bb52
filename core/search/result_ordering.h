#pragma once
// How search results are put in order: the rank state of one search, the near score,
// the two orderings of ids and the natural-order comparison of names.
//
// Both orderings are strict weak orderings (safe for std::sort) and, beyond what the
// ranks and names decide, order ids ascending, so a search answers in the same order
// every time. Names are compared through their numbers in the store's natural name
// order (core/store/natural_name_order.h), which the search hands to the rank state.
//
// Benchmark: bench/core_search.cpp. Plain reference: tests/core/support/plain_search.cpp
// (tests/core/search/rank_search_reference_test.cpp); tests/core/search/rank_ordering_test.cpp
// checks both orderings on random ranks and names.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/records/coordinate.h"
#include "core/search/cheap_ruler.h"

namespace CRCommon {

// The rank state of one id.
struct TextMatchMetadata {
  float rank = 0;                  // 0 to 1; 0 when nothing matched
  std::int32_t propertyIndex = 0;  // groups: position of the group property ranked last
};

// The rank state of one search (text ranks and near scores per id) and the ordering
// built on it: highest rank first; with near scores, ranks that agree in their first
// two decimals count as equal and the nearer id goes first.
//
// Lives for one search. Reads never insert, so a const comparer may be shared. Not
// copyable (it holds whole tables): hand it to algorithms with std::ref, or use
// sortByRank.
class RankComparer {
 public:
  RankComparer() = default;
  // Ids from 0 to denseIds - 1 are kept in flat arrays instead of hash tables, which a
  // search over the store's dense ids fills much faster; other ids work as well.
  explicit RankComparer(std::size_t denseIds);
  RankComparer(const RankComparer&) = delete;
  RankComparer& operator=(const RankComparer&) = delete;
  RankComparer(RankComparer&&) = default;
  RankComparer& operator=(RankComparer&&) = default;

  // 0 for an id that was never ranked.
  float rank(std::int32_t id) const {
    return isDense(id) ? denseRanks_[static_cast<std::size_t>(id)].rank : sparseRank(id);
  }
  void setRank(std::int32_t id, float rank) { metadata(id).rank = rank; }
  // Sets the rank only when it is higher than the id's current one.
  void raiseRank(std::int32_t id, float rank) {
    TextMatchMetadata& state = metadata(id);
    if (state.rank < rank) state.rank = rank;
  }
  // The id's rank state, created at rank 0 when missing.
  TextMatchMetadata& metadata(std::int32_t id) {
    return isDense(id) ? denseRanks_[static_cast<std::size_t>(id)] : ranks_[id];
  }

  // 0 for an id without a score.
  float nearScore(std::int32_t id) const;
  void setNearScore(std::int32_t id, float score);
  bool hasNearScores() const { return hasNearScores_; }

  // The number of the id's name in the natural name order, for RankAndNameComparer;
  // NaturalNameOrder::kUnnamed for an id without one.
  std::uint64_t nameOrder(std::int32_t id) const;
  void setNameOrder(std::int32_t id, std::uint64_t order);

  // Whether `a` goes before `b`.
  bool operator()(std::int32_t a, std::int32_t b) const;

  // Whether any id's rank exceeds `floor`.
  bool hasRankAbove(float floor) const;

 private:
  bool isDense(std::int32_t id) const { return id >= 0 && static_cast<std::size_t>(id) < denseRanks_.size(); }
  float sparseRank(std::int32_t id) const;

  std::vector<TextMatchMetadata> denseRanks_;
  std::vector<float> denseNearScores_;          // sized on the first near score
  std::vector<std::uint64_t> denseNameOrders_;  // sized on the first name order
  std::unordered_map<std::int32_t, float> nearScores_;
  std::unordered_map<std::int32_t, std::uint64_t> nameOrders_;
  std::unordered_map<std::int32_t, TextMatchMetadata> ranks_;
  bool hasNearScores_ = false;
};

// Orders ids by rank, highest first, and equal ranks by name in natural order (the
// name orders the rank state holds). Ranks are compared at the resolution of the
// single-precision epsilon: ranks whose difference reaches it are always ordered by
// rank; identical ranks are always ordered by name. An id without a name goes after
// every named id of the same rank.
class RankAndNameComparer {
 public:
  explicit RankAndNameComparer(const RankComparer& rankComparer) : rankComparer_(rankComparer) {}

  bool operator()(std::int32_t a, std::int32_t b) const;

 private:
  const RankComparer& rankComparer_;
};

// Sorts ids with the RankComparer ordering (keys are looked up once per id). Only the
// first `sortedPrefix` positions are put in order when given; they hold what a whole
// sort would put there (the ordering is total), the rest in no fixed order.
void sortByRank(std::span<std::int32_t> ids, const RankComparer& comparer,
                std::size_t sortedPrefix = static_cast<std::size_t>(-1));
// Sorts ids with the RankAndNameComparer ordering, as sortByRank does.
void sortByRankAndName(std::span<std::int32_t> ids, const RankComparer& comparer,
                       std::size_t sortedPrefix = static_cast<std::size_t>(-1));

// The ranks of some ids in the RankComparer order, in runs of ids whose ranks agree in
// their first two decimals: per run, highest ranks first, the ranks of its first and
// its last id in that order and how many ids it holds. Found without sorting the ids.
struct RankRun {
  float first = 0;
  float last = 0;
  std::size_t count = 0;
  bool operator==(const RankRun&) const = default;
};
std::vector<RankRun> rankRuns(std::span<const std::int32_t> ids, const RankComparer& comparer);

// How near a location is to a query's near point: 1 at the point, falling with the
// square of the distance to 0 at 1000 m; a floor of difference counts as one metre.
float nearScore(const Coordinate& position, float altitude, const Coordinate& near, float nearAltitude);
// The same with the metre ruler at the location's latitude already at hand.
float nearScore(const cheap_ruler::CheapRuler& ruler, const Coordinate& position, float altitude,
                const Coordinate& near, float nearAltitude);

// Natural order of two byte strings: runs of digits compare as numbers and go before
// any other byte; other bytes compare as signed bytes. Negative when `l` sorts first,
// 0 when equal, positive when `l` sorts after. Pointers must not be null.
int alphanum_comp(const std::string& l, const std::string& r);
int alphanum_comp(const char* l, const std::string& r);
int alphanum_comp(const std::string& l, const char* r);
int alphanum_comp(const char* l, const char* r);
int alphanum_comp(std::string_view l, std::string_view r);

}  // namespace CRCommon
