#include "core/search/text_match_rank.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace CRCommon {
namespace {

constexpr float kSettledRank = 0.94f;      // a word ranked this well is not matched again
constexpr float kLaterEntryWeight = 0.8f;  // weight of every entry after the first
constexpr float kEarlyStopFloor = 0.6f;
constexpr float kGroupBlendFloor = 0.75f;  // only groups ranked above it are blended
constexpr float kOwnRankWeight = 0.6f;
constexpr float kGroupRankWeight = 0.4f;
constexpr float kLiftingParentFloor = 0.75f;  // a parent ranked above it lifts its children
constexpr float kLiftedChildFloor = 0.7f;     // only children ranked above it are lifted
constexpr float kLiftShare = 0.4f;            // share of the distance to 1 a lift adds
constexpr float kFloatEpsilon = std::numeric_limits<float>::epsilon();

bool occursIn(std::string_view needle, std::string_view haystack, std::size_t& position) {
  position = haystack.find(needle);
  return position != std::string_view::npos;
}

}  // namespace

std::int32_t levenshtein_distance(std::string_view a, std::string_view b) {
  // One row of the table, over the bytes of `a`.
  std::vector<std::int32_t> row(a.size() + 1);
  for (std::size_t i = 0; i <= a.size(); ++i) row[i] = static_cast<std::int32_t>(i);
  for (std::size_t j = 1; j <= b.size(); ++j) {
    std::int32_t diagonal = row[0];
    row[0] = static_cast<std::int32_t>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
      const std::int32_t above = row[i];
      const std::int32_t substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[i] = std::min({above + 1, row[i - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[a.size()];
}

float lengthRatioRank(float ratio, bool capAtOne) {
  const double rank = static_cast<double>(0.95f) + static_cast<double>(0.05f) * static_cast<double>(ratio);
  return static_cast<float>(capAtOne ? std::min(1.0, rank) : rank);
}

float exactMatchRank(std::size_t textLength, std::uint64_t valueLength) {
  return lengthRatioRank(static_cast<float>(textLength) / static_cast<float>(valueLength), true);
}

std::int32_t computeMatchRank(const std::vector<std::string>& entries, std::string_view word,
                              TextMatchMetadata& metadata) {
  if (word.empty() || metadata.rank >= kSettledRank || entries.empty()) return -1;

  // The whole text inside the word: short texts only count at the word's start.
  const std::string_view first = entries.front();
  std::size_t position = 0;
  if (occursIn(first, word, position)) {
    if (position != 0 && first.size() < 5) return -1;
    const std::size_t shorter = std::min(first.size(), word.size());
    const std::size_t longer = std::max(first.size(), word.size());
    const float rank = lengthRatioRank(static_cast<float>(shorter) / static_cast<float>(longer), false);
    if (rank > metadata.rank) {
      metadata.rank = rank;
      return 0;
    }
    return -1;
  }

  std::int32_t result = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view entry = entries[i];
    const std::int32_t distance = levenshtein_distance(entry, word);
    float similarity =
        1.0f - static_cast<float>(distance) / static_cast<float>(std::max(entry.size(), word.size()));
    if (i > 0) similarity *= kLaterEntryWeight;
    if (similarity > metadata.rank) {
      metadata.rank = similarity;
      result = static_cast<std::int32_t>(i);
    }
    // A good partial match found inside the word ends the scan. A later entry equal to
    // the word weighs exactly 0.8 and does not stop it.
    if (similarity > kEarlyStopFloor && similarity < kSettledRank &&
        (i == 0 || std::fabs(similarity - kLaterEntryWeight) >= kFloatEpsilon) &&
        entry.size() <= word.size() && occursIn(entry, word, position)) {
      return result;
    }
  }
  return result;
}

void applySearchMatchRanks(RankComparer& comparer, const SearchIndex& searchIndex, const std::string& key,
                           const std::vector<std::string>& entries) {
  const auto table = searchIndex.find(key);
  if (table == searchIndex.end() || entries.empty()) return;
  const std::size_t firstLength = entries.front().size();
  for (const auto& [word, records] : table->second) {
    TextMatchMetadata match;
    const std::int32_t matched = computeMatchRank(entries, word, match);
    if (matched < 0) continue;
    for (const auto& record : records) {
      // A match of the whole text weighs how much of the record's value it covers.
      const float rank =
          matched == 0 ? match.rank * exactMatchRank(firstLength, record.valueLength) : match.rank;
      comparer.raiseRank(record.locationId, rank);
    }
  }
}

void populateTextMatchComparer(RankComparer& groupComparer, std::int32_t propertyPosition,
                               std::int32_t groupId, const std::vector<std::string>& entries,
                               std::string_view searchedKey, const TextProperty& property) {
  if (property.key != searchedKey) return;
  TextMatchMetadata& state = groupComparer.metadata(groupId);
  state.propertyIndex = propertyPosition;
  computeMatchRank(entries, property.value, state);
}

void blendGroupRanks(RankComparer& locationComparer, const RankComparer& groupComparer,
                     const std::vector<std::int32_t>& results, const LocationTable& locations) {
  if (!groupComparer.hasRankAbove(kGroupBlendFloor)) return;
  for (const auto id : results) {
    const auto location = locations.find(id);
    if (location == locations.end()) continue;
    for (const auto groupId : location->second.groups) {
      const float groupRank = groupComparer.rank(groupId);
      if (groupRank > kGroupBlendFloor) {
        locationComparer.setRank(id,
                                 kOwnRankWeight * locationComparer.rank(id) + kGroupRankWeight * groupRank);
      }
    }
  }
}

void rankChildren(RankComparer& comparer, const ChildrenTable& children, std::int32_t id, float parentRank,
                  std::int32_t depth) {
  const auto list = children.find(id);
  if (list == children.end()) return;
  if (depth >= kMaxRankDescendantsDepth) {
    // Only a cycle in the children table leads this deep.
    std::fwrite(kRankDescendantsDepthWarning.data(), 1, kRankDescendantsDepthWarning.size(), stdout);
    std::fflush(stdout);
    return;
  }
  const float effective = std::max(comparer.rank(id), parentRank);
  if (!(effective > kLiftingParentFloor)) return;  // lifts no child
  for (const auto child : list->second) {
    if (child < 1 || child == id) continue;
    const float rank = comparer.rank(child);
    if (rank > kLiftedChildFloor && rank < 1.0f && rank <= effective) {
      comparer.setRank(child, rank + (1.0f - rank) * kLiftShare);
    }
    rankChildren(comparer, children, child, effective, depth + 1);
  }
}

void rankDescendants(const std::vector<std::int32_t>& ids, RankComparer& comparer,
                     const ChildrenTable& children) {
  for (const auto id : ids) rankChildren(comparer, children, id, 0.0f, 0);
}

}  // namespace CRCommon
