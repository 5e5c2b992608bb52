// Result ordering (result_ordering.h). Benchmark: bench/core_search.cpp. Plain references:
// tests/core/support/plain_search.cpp and the random orderings of
// tests/core/search/rank_ordering_test.cpp.
#include "core/search/result_ordering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/store/natural_name_order.h"

namespace CRCommon {
namespace {

// Ranks that agree in their first two decimals share a bucket when near scores decide.
std::int64_t percentBucket(float rank) {
  if (std::isnan(rank)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(static_cast<double>(rank) * 100.0);
}

// Ranks are compared at the resolution of the single-precision epsilon. Comparing the
// difference against the epsilon directly is not transitive (a ≈ b and b ≈ c do not
// give a ≈ c) and breaks sorting; whole multiples of the epsilon are. Two ranks whose
// difference reaches the epsilon always land in different buckets.
std::int64_t epsilonBucket(float rank) {
  if (std::isnan(rank) || rank == -std::numeric_limits<float>::infinity())
    return std::numeric_limits<std::int64_t>::min();
  if (rank == std::numeric_limits<float>::infinity()) return std::numeric_limits<std::int64_t>::max();
  // The epsilon is a power of two: multiplying by its inverse is the exact division.
  constexpr double kPerEpsilon = 1.0 / std::numeric_limits<float>::epsilon();
  return static_cast<std::int64_t>(std::floor(static_cast<double>(rank) * kPerEpsilon));
}

// A score that is not a number (from coordinates that are not numbers) counts as the
// lowest, so that it cannot break the ordering.
float orderableScore(float score) {
  return std::isnan(score) ? -std::numeric_limits<float>::infinity() : score;
}

// The sort key of the RankComparer ordering, compared lexicographically.
struct RankKey {
  std::int64_t bucket;  // percent bucket with near scores, else the rank's epsilon bucket
  float value;          // near score with near scores, else the rank
  std::int32_t id;
};

RankKey rankKeyOf(const RankComparer& comparer, std::int32_t id) {
  const float rank = comparer.rank(id);
  if (comparer.hasNearScores()) return {percentBucket(rank), orderableScore(comparer.nearScore(id)), id};
  // The bucket only narrows down which ids a partial sort has to look at.
  return {epsilonBucket(rank), orderableScore(rank), id};
}

bool goesBefore(const RankKey& a, const RankKey& b) {
  if (a.bucket != b.bucket) return a.bucket > b.bucket;
  if (a.value != b.value) return a.value > b.value;
  return a.id < b.id;
}

// The sort key of the RankAndNameComparer ordering.
struct RankAndNameKey {
  std::int64_t bucket;
  std::uint64_t nameOrder;  // unnamed ids have the largest
  std::int32_t id;
};

RankAndNameKey rankAndNameKeyOf(const RankComparer& comparer, std::int32_t id) {
  return {epsilonBucket(comparer.rank(id)), comparer.nameOrder(id), id};
}

bool goesBefore(const RankAndNameKey& a, const RankAndNameKey& b) {
  if (a.bucket != b.bucket) return a.bucket > b.bucket;
  if (a.nameOrder != b.nameOrder) return a.nameOrder < b.nameOrder;
  return a.id < b.id;
}

// Sorts by keys whose leading field is `bucket`. With a sorted prefix, only the ids
// whose bucket can reach it are ordered; the others are left behind it in no fixed
// order.
template <class Key, class KeyOf>
void sortByKeys(std::span<std::int32_t> ids, std::size_t sortedPrefix, KeyOf keyOf) {
  if (sortedPrefix == 0) return;
  std::vector<Key> keys;
  keys.reserve(ids.size());
  for (const auto id : ids) keys.push_back(keyOf(id));
  const auto before = [](const Key& a, const Key& b) { return goesBefore(a, b); };
  auto candidates = keys.end();
  if (sortedPrefix < keys.size()) {
    const auto last = keys.begin() + static_cast<std::ptrdiff_t>(sortedPrefix - 1);
    std::nth_element(keys.begin(), last, keys.end(),
                     [](const Key& a, const Key& b) { return a.bucket > b.bucket; });
    const std::int64_t lowest = last->bucket;
    candidates =
        std::partition(keys.begin(), keys.end(), [lowest](const Key& key) { return key.bucket >= lowest; });
  }
  if (sortedPrefix < static_cast<std::size_t>(candidates - keys.begin())) {
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(sortedPrefix), candidates,
                      before);
  } else {
    std::sort(keys.begin(), candidates, before);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) ids[i] = keys[i].id;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

RankComparer::RankComparer(std::size_t denseIds) : denseRanks_(denseIds) {}

float RankComparer::sparseRank(std::int32_t id) const {
  const auto found = ranks_.find(id);
  return found == ranks_.end() ? 0.0f : found->second.rank;
}

float RankComparer::nearScore(std::int32_t id) const {
  if (isDense(id)) return denseNearScores_.empty() ? 0.0f : denseNearScores_[static_cast<std::size_t>(id)];
  const auto found = nearScores_.find(id);
  return found == nearScores_.end() ? 0.0f : found->second;
}

void RankComparer::setNearScore(std::int32_t id, float score) {
  hasNearScores_ = true;
  if (isDense(id)) {
    if (denseNearScores_.empty()) denseNearScores_.resize(denseRanks_.size());
    denseNearScores_[static_cast<std::size_t>(id)] = score;
  } else {
    nearScores_[id] = score;
  }
}

std::uint64_t RankComparer::nameOrder(std::int32_t id) const {
  if (isDense(id)) {
    return denseNameOrders_.empty() ? NaturalNameOrder::kUnnamed
                                    : denseNameOrders_[static_cast<std::size_t>(id)];
  }
  const auto found = nameOrders_.find(id);
  return found == nameOrders_.end() ? NaturalNameOrder::kUnnamed : found->second;
}

void RankComparer::setNameOrder(std::int32_t id, std::uint64_t order) {
  if (isDense(id)) {
    if (denseNameOrders_.empty()) denseNameOrders_.resize(denseRanks_.size(), NaturalNameOrder::kUnnamed);
    denseNameOrders_[static_cast<std::size_t>(id)] = order;
  } else {
    nameOrders_[id] = order;
  }
}

bool RankComparer::operator()(std::int32_t a, std::int32_t b) const {
  return goesBefore(rankKeyOf(*this, a), rankKeyOf(*this, b));
}

bool RankComparer::hasRankAbove(float floor) const {
  return std::any_of(denseRanks_.begin(), denseRanks_.end(),
                     [floor](const TextMatchMetadata& m) { return m.rank > floor; }) ||
         std::any_of(ranks_.begin(), ranks_.end(),
                     [floor](const auto& entry) { return entry.second.rank > floor; });
}

bool RankAndNameComparer::operator()(std::int32_t a, std::int32_t b) const {
  return goesBefore(rankAndNameKeyOf(rankComparer_, a), rankAndNameKeyOf(rankComparer_, b));
}

void sortByRank(std::span<std::int32_t> ids, const RankComparer& comparer, std::size_t sortedPrefix) {
  sortByKeys<RankKey>(ids, sortedPrefix, [&comparer](std::int32_t id) { return rankKeyOf(comparer, id); });
}

void sortByRankAndName(std::span<std::int32_t> ids, const RankComparer& comparer, std::size_t sortedPrefix) {
  sortByKeys<RankAndNameKey>(ids, sortedPrefix,
                             [&comparer](std::int32_t id) { return rankAndNameKeyOf(comparer, id); });
}

std::vector<RankRun> rankRuns(std::span<const std::int32_t> ids, const RankComparer& comparer) {
  // Per percent of rank (ranks lie within 0 and 1): the ranks of the run's first and last
  // id in the order. Without near scores these are its highest and lowest ranks; with
  // them, the ranks of the ids whose keys go first and last.
  struct Run {
    RankKey first;
    RankKey last;
    std::size_t count = 0;
  };
  constexpr std::int64_t kPercents = 101;
  std::array<Run, kPercents> runs{};
  const bool byNearScore = comparer.hasNearScores();
  for (const auto id : ids) {
    const float rank = comparer.rank(id);
    Run& run =
        runs[static_cast<std::size_t>(std::clamp<std::int64_t>(percentBucket(rank), 0, kPercents - 1))];
    const RankKey key = byNearScore ? rankKeyOf(comparer, id) : RankKey{0, rank, id};
    if (run.count++ == 0) {
      run.first = run.last = key;
    } else if (byNearScore) {
      if (goesBefore(key, run.first)) run.first = key;
      if (goesBefore(run.last, key)) run.last = key;
    } else {
      run.first.value = std::max(run.first.value, rank);
      run.last.value = std::min(run.last.value, rank);
    }
  }
  std::vector<RankRun> result;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (run->count == 0) continue;
    if (byNearScore) {
      result.push_back({comparer.rank(run->first.id), comparer.rank(run->last.id), run->count});
    } else {
      result.push_back({run->first.value, run->last.value, run->count});
    }
  }
  return result;
}

float nearScore(const Coordinate& position, float altitude, const Coordinate& near, float nearAltitude) {
  // The ruler is taken at the location's own latitude.
  return nearScore(cheap_ruler::CheapRuler(position.lat, cheap_ruler::CheapRuler::Unit::Metres), position,
                   altitude, near, nearAltitude);
}

float nearScore(const cheap_ruler::CheapRuler& ruler, const Coordinate& position, float altitude,
                const Coordinate& near, float nearAltitude) {
  const float horizontal = static_cast<float>(ruler.distance(near, position));
  const float distance = horizontal + std::fabs(altitude - nearAltitude);
  const float closeness = 1.0f - std::min(distance, 1000.0f) / 1000.0f;
  return closeness * closeness;
}

int alphanum_comp(std::string_view l, std::string_view r) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < l.size() && j < r.size()) {
    const bool lDigit = isDigit(l[i]);
    const bool rDigit = isDigit(r[j]);
    if (lDigit && rDigit) {
      // Whole runs of digits compare as numbers; unsigned arithmetic wraps past 2^64 - 1.
      std::uint64_t lNumber = 0;
      std::uint64_t rNumber = 0;
      for (; i < l.size() && isDigit(l[i]); ++i)
        lNumber = lNumber * 10 + static_cast<std::uint64_t>(l[i] - '0');
      for (; j < r.size() && isDigit(r[j]); ++j)
        rNumber = rNumber * 10 + static_cast<std::uint64_t>(r[j] - '0');
      if (lNumber != rNumber) return lNumber < rNumber ? -1 : 1;
      continue;
    }
    if (lDigit) return -1;
    if (rDigit) return 1;
    // Signed bytes: the lead bytes of multi-byte UTF-8 characters sort before ASCII.
    const int difference = static_cast<int>(static_cast<signed char>(l[i])) - static_cast<signed char>(r[j]);
    if (difference != 0) return difference;
    ++i;
    ++j;
  }
  if (i >= l.size()) return j < r.size() ? -1 : 0;
  return 1;
}

int alphanum_comp(const std::string& l, const std::string& r) {
  return alphanum_comp(std::string_view(l), std::string_view(r));
}
int alphanum_comp(const char* l, const std::string& r) {
  return alphanum_comp(std::string_view(l), std::string_view(r));
}
int alphanum_comp(const std::string& l, const char* r) {
  return alphanum_comp(std::string_view(l), std::string_view(r));
}
int alphanum_comp(const char* l, const char* r) {
  return alphanum_comp(std::string_view(l), std::string_view(r));
}

}  // namespace CRCommon
