#include "core/search/result_ordering.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  return static_cast<std::int64_t>(
      std::floor(static_cast<double>(rank) / std::numeric_limits<float>::epsilon()));
}

// A score that is not a number (from coordinates that are not numbers) counts as the
// lowest, so that it cannot break the ordering.
float orderableScore(float score) {
  return std::isnan(score) ? -std::numeric_limits<float>::infinity() : score;
}

const std::string* nameOf(const LocationTable& locations, std::int32_t id) {
  const auto found = locations.find(id);
  if (found == locations.end()) return nullptr;
  const TextProperty* name = found->second.getTextPropertyNamed(NAME);
  return name ? &name->value : nullptr;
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
  const std::string* name;  // null: no name, goes after the named ids of its bucket
  std::int32_t id;
};

// The name is filled in later, only for the ids that can reach a sorted part.
RankAndNameKey rankAndNameKeyOf(const RankComparer& comparer, std::int32_t id) {
  return {epsilonBucket(comparer.rank(id)), nullptr, id};
}

bool goesBefore(const RankAndNameKey& a, const RankAndNameKey& b) {
  if (a.bucket != b.bucket) return a.bucket > b.bucket;
  if (a.name && b.name) {
    const int byName = alphanum_comp(*a.name, *b.name);
    if (byName != 0) return byName < 0;
  } else if (a.name || b.name) {
    return a.name != nullptr;
  }
  return a.id < b.id;
}

// Sorts by keys whose leading field is `bucket`. With a sorted prefix, only the ids
// whose bucket can reach it are completed and ordered; the others are left behind it
// in no fixed order.
template <class Key, class KeyOf, class Complete>
void sortByKeys(std::span<std::int32_t> ids, std::size_t sortedPrefix, KeyOf keyOf, Complete complete) {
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
  std::for_each(keys.begin(), candidates, complete);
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

float RankComparer::rank(std::int32_t id) const {
  if (isDense(id)) return denseRanks_[static_cast<std::size_t>(id)].rank;
  const auto found = ranks_.find(id);
  return found == ranks_.end() ? 0.0f : found->second.rank;
}

void RankComparer::setRank(std::int32_t id, float rank) { metadata(id).rank = rank; }

void RankComparer::raiseRank(std::int32_t id, float rank) {
  TextMatchMetadata& state = metadata(id);
  if (state.rank < rank) state.rank = rank;
}

TextMatchMetadata& RankComparer::metadata(std::int32_t id) {
  if (isDense(id)) return denseRanks_[static_cast<std::size_t>(id)];
  return ranks_[id];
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
  RankAndNameKey keyA = rankAndNameKeyOf(rankComparer_, a);
  RankAndNameKey keyB = rankAndNameKeyOf(rankComparer_, b);
  keyA.name = nameOf(locations_, a);
  keyB.name = nameOf(locations_, b);
  return goesBefore(keyA, keyB);
}

void sortByRank(std::span<std::int32_t> ids, const RankComparer& comparer, std::size_t sortedPrefix) {
  sortByKeys<RankKey>(
      ids, sortedPrefix, [&comparer](std::int32_t id) { return rankKeyOf(comparer, id); }, [](RankKey&) {});
}

void sortByRankAndName(std::span<std::int32_t> ids, const RankComparer& comparer,
                       const LocationTable& locations, std::size_t sortedPrefix) {
  sortByKeys<RankAndNameKey>(
      ids, sortedPrefix, [&comparer](std::int32_t id) { return rankAndNameKeyOf(comparer, id); },
      [&locations](RankAndNameKey& key) { key.name = nameOf(locations, key.id); });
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
